// A PulseAudio server of the test's own, with one null sink, and recordings of what is played
// into it. The server runs as a child of the test in a private runtime folder, so parallel
// tests never hear each other; while the object lives, this process's sound clients use it.
//
// An idle null sink sleeps for up to two seconds before it notices a new stream, which a sound
// card never does; a stream of silence keeps it awake and running in short blocks, so sounds
// start when they are played and a recording runs on the sink's clock from the first moment.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Empty when the server runs; otherwise why it does not, for GTEST_SKIP.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::string monitorSource() const { return sinkName + std::string(".monitor"); }

    static constexpr const char* sinkName = "quillmere_test";

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    pid_t silencePid_ = -1;
    std::string failure_;
};

// What a recording holds, as sox measures it after cutting the silence at both ends.
struct SoundMeasure {
    double seconds = 0;        // from the first to the last sound
    double roughFrequency = 0; // sox's rough estimate, in Hz
};

// Records the sink's monitor from construction to stop(), as 48 kHz 16-bit mono; what played
// before stop() was called is in the recording.
class SoundRecording {
public:
    explicit SoundRecording(const SoundServer& server);
    ~SoundRecording();
    SoundRecording(const SoundRecording&) = delete;
    SoundRecording& operator=(const SoundRecording&) = delete;

    // False when the recorder did not start, or the sink did not start delivering sound.
    bool started() const { return pid_ > 0 && delivering_; }
    void stop();
    SoundMeasure measure() const;
    // The recording itself: raw 48 kHz 16-bit mono samples, for measures of one's own.
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    pid_t pid_ = -1;
    bool delivering_ = false;
};

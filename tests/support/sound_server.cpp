#include "support/sound_server.h"

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "support/child_process.h"
#include "support/temporary_folder.h"
#include "support/waiting.h"

namespace {

double numberAfter(const std::string& text, const std::string& label)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(label + R"(:\s*(-?[0-9.]+))")))
        return 0;
    return std::stod(match[1].str());
}

// Recordings made so far in this process, which number their files.
int recordingsMade = 0;

// A fifth of a second of the recording's 48 kHz 16-bit mono samples.
constexpr std::uintmax_t TAIL_BYTES = 48000 * 2 / 5;

} // namespace

SoundServer::SoundServer() : folder_(makeTemporaryFolder("quillmere-sound"))
{
    const std::filesystem::path socket = folder_ / "native";
    // The server keeps its state (cookie, runtime files) in the folder, not in the user's.
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    pid_ = startProgram({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                         "--use-pid-file=no", "--realtime=no", "--high-priority=no", "-L",
                         std::string("module-null-sink sink_name=") + sinkName, "-L",
                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()},
                        folder_ / "server.log");
    // The socket comes with the last module, so once it is there the sink is too.
    const bool ready = pid_ > 0 &&
        waitFor([&] { return std::filesystem::exists(socket) || hasExited(pid_); }) &&
        std::filesystem::exists(socket);
    if (!ready) {
        failure_ = "PulseAudio did not start (is the pulseaudio package installed?)";
        return;
    }
    silencePid_ = startProgram({"pacat", "--latency-msec=10", "--raw", "--format=s16le",
                                "--rate=48000", "--channels=1", "/dev/zero"},
                               folder_ / "silence.log");
}

SoundServer::~SoundServer()
{
    stopProgram(silencePid_, SIGTERM);
    stopProgram(pid_, SIGTERM);
    unsetenv("PULSE_SERVER");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Sound arrives once the sink has woken up for the stream of silence; only from then on is
// everything that plays recorded.
// Each recording has a file of its own: a new recorder that has not yet opened a file of the
// last one would find it full, and the sound would play before it records.
SoundRecording::SoundRecording(const SoundServer& server)
    : file_(server.folder() / ("recording-" + std::to_string(++recordingsMade) + ".raw"))
{
    pid_ = startProgram({"parec", "--latency-msec=20", "-d", server.monitorSource(), "--raw",
                         "--format=s16le", "--rate=48000", "--channels=1", file_.string()},
                        server.folder() / "recorder.log");
    delivering_ = pid_ > 0 && waitFor([&] {
                      std::error_code missing;
                      return std::filesystem::file_size(file_, missing) > 0 && !missing;
                  });
}

SoundRecording::~SoundRecording()
{
    stop();
}

void SoundRecording::stop()
{
    if (pid_ > 0) {
        // What played before this call reaches the file only after the monitor's and the
        // recorder's latencies, longer on a busy machine: the recorder stops once a further
        // stretch of the sink's steady output has arrived after it.
        std::error_code missing;
        const auto recorded = [&] { return std::filesystem::file_size(file_, missing); };
        const std::uintmax_t before = recorded();
        waitFor([&] { return recorded() >= before + TAIL_BYTES; }, std::chrono::seconds(5));
    }
    stopProgram(pid_, SIGINT);
    pid_ = -1;
}

SoundMeasure SoundRecording::measure() const
{
    const std::string statistics =
        commandOutput("sox -t raw -r 48000 -e signed -b 16 -c 1 '" + file_.string() +
                      "' -n silence 1 0.001 1% reverse silence 1 0.001 1% reverse stat 2>&1");
    return {numberAfter(statistics, R"(Length \(seconds\))"),
            numberAfter(statistics, "Rough +frequency")};
}

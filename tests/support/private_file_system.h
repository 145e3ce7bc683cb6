// A small file system of its own over a folder, in a mount namespace of the calling thread
// (and of the threads and processes it starts afterwards), so that writes there can fail even
// for root: it can be filled up or made read-only. Needs root; unmounted when the object goes.
#pragma once

#include <filesystem>

class PrivateFileSystem {
public:
    explicit PrivateFileSystem(const std::filesystem::path& where);
    ~PrivateFileSystem();
    PrivateFileSystem(const PrivateFileSystem&) = delete;
    PrivateFileSystem& operator=(const PrivateFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    bool makeReadOnly() const;
    bool makeWritable() const;

    // Its size: small, so that a filler file fills it.
    static constexpr const char* SIZE = "size=64k";
    static constexpr std::size_t SIZE_BYTES = 64 * 1024;

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

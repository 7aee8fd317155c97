#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bastovin::media {

// A recording opened for reading and nothing else. Only a regular file is taken (a link is
// followed to one): a FIFO or a device named like a recording is refused at once, without
// waiting for a writer on its other end. The file is read only as far as it reached when it
// was opened, so a file another program is still appending to reads as the file it was at
// that moment, never with half of a box written since. Reads use pread and keep no position:
// several readers may share one file from different threads.
class InputFile {
public:
    // Throws MediaError with the system's text.
    explicit InputFile(const std::string& path);
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return path_; }
    // The open descriptor, for a reader that must open the very same file by name
    // ("/proc/self/fd/N"): it stays valid while this object lives.
    int descriptor() const { return fd_; }
    // The length read as the file's end.
    std::int64_t length() const { return length_; }

    // Up to `n` bytes at `offset`, fewer at the end: how many, or a negative errno.
    std::int64_t readAt(std::int64_t offset, void* into, std::size_t n) const;
    // Exactly `n` bytes at `offset`, or false.
    bool readAll(std::int64_t offset, void* into, std::size_t n) const;

private:
    std::string path_;
    int fd_ = -1;
    std::int64_t length_ = 0;
};

} // namespace bastovin::media

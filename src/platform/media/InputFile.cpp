/*
 * Opens one regular file, fixes its length at that moment and serves reads at given offsets within
 * that length. The constructor either leaves an open descriptor or closes it and throws. readAt
 * does the reading, and readAll accepts nothing less than its full count.
 */
#include "platform/media/InputFile.h"

#include "platform/media/MediaPtr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bastovin::media {

namespace {

[[noreturn]] void fail(int error)
{
    throw MediaError(std::strerror(error), AVERROR(error));
}

} // namespace

InputFile::InputFile(const std::string& path)
    : path_(path)
{
    // Without O_NONBLOCK, opening a FIFO waits until something opens its other end.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        fail(errno);
    struct stat st { };
    if (::fstat(fd_, &st) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here,
        // with errno saved first because close may change it.
        const int error = errno;
        ::close(fd_);
        fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    length_ = std::int64_t(st.st_size);
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t InputFile::readAt(std::int64_t offset, void* into, std::size_t n) const
{
    if (offset < 0)
        return -EINVAL;
    if (offset >= length_)
        return 0;
    // With a length of 100, an offset of 90 and n of 64, 10 bytes are asked for.
    n = std::size_t(std::min<std::int64_t>(std::int64_t(n), length_ - offset));
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, bytes + done, n - done, off_t(offset + std::int64_t(done)));
        if (r < 0 && errno == EINTR)
            continue;
        // Bytes already read are handed over as a short count; the error is returned when there
        // are none.
        if (r < 0)
            return done > 0 ? std::int64_t(done) : -errno;
        if (r == 0)
            break; // cut shorter since it was opened
        done += std::size_t(r);
    }
    return std::int64_t(done);
}

bool InputFile::readAll(std::int64_t offset, void* into, std::size_t n) const
{
    return readAt(offset, into, n) == std::int64_t(n);
}

} // namespace bastovin::media

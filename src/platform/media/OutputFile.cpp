#include "platform/media/OutputFile.h"

#include "platform/media/AvioSeek.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace bastovin::media {

namespace {

constexpr int kBufferSize = 64 * 1024;
constexpr std::size_t kCopyBufferSize = 1024 * 1024;
// Names tried in one folder before it counts as full.
constexpr int kMostNames = 10000;

int openTruncating(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw MediaError(std::strerror(errno), AVERROR(errno));
    return fd;
}

// A descriptor of its own on the held file, which is emptied.
int duplicateEmptied(const HeldFile& file)
{
    const int fd = ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw MediaError(std::strerror(errno), AVERROR(errno));
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throw MediaError(std::strerror(error), AVERROR(error));
    }
    return fd;
}

// A new file, readable too, so that keep can copy from it; -1 with errno set when something has
// the name or it cannot be made.
int createExclusive(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// Tries `take` (0 or an errno) on `path`, then on its other names while they are taken
// (EEXIST): the name taken, or empty with the last error in `error`.
template <typename Take>
std::string takeFreeName(const std::string& path, const OutputFile::OtherName& otherName, Take take, int& error)
{
    error = EEXIST;
    for (int n = 1; n <= kMostNames && error == EEXIST; ++n) {
        const std::string candidate = n == 1 ? path : otherName ? otherName(path, n) : std::string();
        if (candidate.empty())
            break;
        error = take(candidate);
        if (error == 0)
            return candidate;
    }
    return {};
}

// Copies the first `size` bytes of `from` to the same places of `to`: 0 or an errno.
int copyBytes(int from, int to, std::int64_t size)
{
    off_t in = 0;
    off_t out = 0;
    while (in < size) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(size - in), 0);
        if (n > 0)
            continue;
        if (n == 0)
            return 0; // the file is shorter than what was written to it: cut by someone else
        if (errno == EINTR)
            continue;
        // Not between these two file systems, or not on this kernel: byte by byte below.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            break;
        return errno;
    }
    std::vector<std::uint8_t> buffer;
    while (in < size) {
        if (buffer.empty())
            buffer.resize(kCopyBufferSize);
        const ssize_t n = ::pread(from, buffer.data(), std::min<std::size_t>(buffer.size(), size - in), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w
                = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), in + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return errno;
            done += w;
        }
        in += n;
    }
    return 0;
}

} // namespace

OutputFile::OutputFile(const std::string& path, std::int64_t byteLimit)
    : OutputFile(path, openTruncating(path), byteLimit)
{
}

OutputFile::OutputFile(const HeldFile& file, std::int64_t byteLimit)
    : OutputFile(file.path, duplicateEmptied(file), byteLimit)
{
}

std::unique_ptr<OutputFile> OutputFile::createNew(
    const std::string& path, const OtherName& otherName, std::int64_t byteLimit)
{
    int fd = -1;
    int error = 0;
    const std::string taken = takeFreeName(
        path, otherName,
        [&](const std::string& candidate) {
            fd = createExclusive(candidate);
            return fd >= 0 ? 0 : errno;
        },
        error);
    if (taken.empty())
        throw MediaError(std::strerror(error), AVERROR(error));
    return std::unique_ptr<OutputFile>(new OutputFile(taken, fd, byteLimit));
}

OutputFile::OutputFile(std::string path, int fd, std::int64_t byteLimit)
    : path_(std::move(path))
    , byteLimit_(byteLimit)
    , fd_(fd)
{
    hold();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer)
        io_ = avio_alloc_context(
            buffer, kBufferSize, 1, this, nullptr, &OutputFile::writePacket, &OutputFile::seek);
    if (!io_) {
        av_free(buffer);
        remove();
        ::close(fd_);
        if (held_ >= 0)
            ::close(held_);
        throw std::bad_alloc();
    }
}

void OutputFile::hold()
{
    // Held until this object goes, also past close: while it is held, no newer file can be
    // given its inode and be taken for it.
    held_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    device_ = 0;
    inode_ = 0;
    struct stat st { };
    if (held_ >= 0 && ::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
}

OutputFile::~OutputFile()
{
    close();
    if (held_ >= 0)
        ::close(held_);
}

int OutputFile::close()
{
    int result = 0;
    if (io_) {
        avio_flush(io_);
        result = io_->error;
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && result == 0)
            result = AVERROR(errno);
        fd_ = -1;
    }
    return result;
}

void OutputFile::remove()
{
    // Only while the name still holds the file written here: never another one put there since.
    struct stat st { };
    if (inode_ != 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path_.c_str());
}

int OutputFile::reserve(std::int64_t bytes)
{
    if (byteLimit_ >= 0 && bytes > byteLimit_ - end_)
        return AVERROR(ENOSPC);
    const int r = ::posix_fallocate(fd_, end_, bytes);
    if (r == EOPNOTSUPP || r == EINVAL || r == ENODEV)
        return 0;
    if (r != 0)
        return AVERROR(r);
    return ::ftruncate(fd_, end_) == 0 ? 0 : AVERROR(errno);
}

bool OutputFile::isRemoved() const
{
    struct stat st { };
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

std::string OutputFile::keep(const std::vector<std::string>& folders, const OtherName& otherName)
{
    if (fd_ < 0)
        return {};
    const std::filesystem::path name = std::filesystem::path(path_).filename();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::error_code ignored;
        if (folders[i].empty())
            continue;
        if (i + 1 == folders.size())
            std::filesystem::create_directories(folders[i], ignored);
        if (!std::filesystem::is_directory(folders[i], ignored))
            continue;
        const std::string first = (std::filesystem::path(folders[i]) / name).string();
        int error = 0;
        const std::string taken
            = takeFreeName(first, otherName, [this](const std::string& candidate) { return nameAgain(candidate); }, error);
        if (!taken.empty()) {
            path_ = taken;
            return path_;
        }
    }
    return {};
}

int OutputFile::nameAgain(const std::string& target)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    // Linux links a file that has lost its last name back only when it was made for that
    // (ENOENT otherwise), and never across file systems (EXDEV): then it is copied.
    return copyTo(target);
}

int OutputFile::copyTo(const std::string& target)
{
    const int copy = createExclusive(target);
    if (copy < 0)
        return errno;
    if (const int r = copyBytes(fd_, copy, end_); r != 0) {
        // The copy goes again, while its name still holds it.
        struct stat made { };
        struct stat there { };
        if (::fstat(copy, &made) == 0 && ::lstat(target.c_str(), &there) == 0 && made.st_dev == there.st_dev
            && made.st_ino == there.st_ino)
            ::unlink(target.c_str());
        ::close(copy);
        return r == EEXIST ? EIO : r;
    }
    ::close(fd_);
    if (held_ >= 0)
        ::close(held_);
    fd_ = copy;
    hold();
    return 0;
}

void OutputFile::markComplete()
{
    complete_ = end_;
}

void OutputFile::truncateToComplete()
{
    if (fd_ >= 0 && end_ > complete_ && ::ftruncate(fd_, complete_) == 0)
        end_ = complete_;
}

int OutputFile::writePacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<OutputFile*>(opaque);
    if (self->beforeWrite_)
        self->beforeWrite_();
    std::int64_t allowed = size;
    if (self->byteLimit_ >= 0)
        allowed = std::clamp<std::int64_t>(self->byteLimit_ - self->position_, 0, size);

    std::int64_t done = 0;
    while (done < allowed) {
        ssize_t n
            = ::pwrite(self->fd_, buffer + done, static_cast<size_t>(allowed - done), self->position_ + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int error = AVERROR(errno);
            self->position_ += done;
            self->end_ = std::max(self->end_, self->position_);
            return error;
        }
        done += n;
    }
    self->position_ += done;
    self->end_ = std::max(self->end_, self->position_);
    if (done < size)
        return AVERROR(ENOSPC);
    return size;
}

std::int64_t OutputFile::seek(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<OutputFile*>(opaque);
    return avioSeek(self->position_, self->end_, offset, whence);
}

} // namespace bastovin::media

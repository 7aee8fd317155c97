#include "platform/media/OutputFile.h"

#include "platform/media/AvioSeek.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <new>
#include <unistd.h>

namespace bastovin::media {

namespace {
constexpr int kBufferSize = 64 * 1024;
}

OutputFile::OutputFile(const std::string& path, std::int64_t byteLimit)
    : path_(path)
    , byteLimit_(byteLimit)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw MediaError(std::strerror(errno), AVERROR(errno));
    // Held until this object goes, also past close: while it is held, no newer file can be
    // given its inode and be taken for it.
    held_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    struct stat st { };
    if (held_ >= 0 && ::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }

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

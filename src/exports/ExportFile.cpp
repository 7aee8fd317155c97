#include "exports/ExportFile.h"

#include "exports/ExportError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bastovin {

ExportFile::ExportFile(QString path, int fd)
    : path_(std::move(path))
    , held_(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    })
{
    struct stat st { };
    if (::fstat(fd, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
}

std::optional<ExportFile> ExportFile::create(const QString& path, int* error)
{
    // Read as well as written: an MP4 export reads its file back to move the index to the front.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return ExportFile(path, fd);
}

std::optional<ExportFile> ExportFile::existing(const QString& path)
{
    // Looked at first through O_PATH, which opens nothing that is not a file (a device, a FIFO)
    // and waits on nothing; then that very file is opened for reading and writing.
    const QByteArray local = QFile::encodeName(path);
    const int found = ::open(local.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (found < 0)
        return std::nullopt;
    struct stat st { };
    const bool regular = ::fstat(found, &st) == 0 && S_ISREG(st.st_mode);
    ::close(found);
    if (!regular)
        return std::nullopt;
    const int fd = ::open(local.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat opened { };
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return std::nullopt;
    }
    return ExportFile(path, fd);
}

bool ExportFile::remove() const
{
    // What the name holds is looked at right before it goes; nothing but this file is removed.
    const QByteArray local = QFile::encodeName(path_);
    struct stat st { };
    if (inode_ == 0 || ::lstat(local.constData(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        return false;
    return ::unlink(local.constData()) == 0;
}

ExportTarget::ExportTarget(ExportFile file)
    : file_(std::move(file))
    , path_(file_->path())
{
}

ExportTarget::ExportTarget(QString path)
    : path_(std::move(path))
{
}

ExportFile ExportTarget::file() const
{
    if (file_)
        return *file_;
    int error = 0;
    if (auto made = ExportFile::create(path_, &error))
        return *made;
    if (error == EEXIST)
        if (auto there = ExportFile::existing(path_))
            return *there;
    throw ExportError::failed(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace bastovin

#include "library/ExportFile.h"

#include <QFile>
#include <cerrno>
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return ExportFile(path, fd);
}

std::optional<ExportFile> ExportFile::existing(const QString& path)
{
    // O_PATH: held without reading, and without waiting on anything that is not a file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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

} // namespace bastovin

#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace bastovin {

// The file an export writes, known by its identity (device and inode) besides its name. The
// sheet creates it once, exclusively, under a name nothing has; the export writes into that
// very file, through the descriptor held here (a link or another file put at the name
// meanwhile is never written); and only that file is ever removed: a name that meanwhile came
// to hold another file (a later export's of the same name, say) keeps it. The file is held
// open, for reading and writing, while any copy of this object lives, so its inode cannot pass
// to a newer file and pass for it.
class ExportFile {
public:
    // Creates the file, empty, only when nothing at all is at `path` (not even a dangling
    // link); none otherwise, with the errno in `error`.
    static std::optional<ExportFile> create(const QString& path, int* error = nullptr);
    // The regular file at `path` itself (a link is not followed); none when there is none.
    static std::optional<ExportFile> existing(const QString& path);

    const QString& path() const { return path_; }
    // The file's descriptor, open for reading and writing while this object lives.
    int descriptor() const { return *held_; }
    // Removes the file while its name still holds it; true when it did.
    bool remove() const;

private:
    ExportFile(QString path, int fd);

    QString path_;
    std::shared_ptr<const int> held_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Where an export writes. Either the file its caller made for it (see ExportFile), or only a
// name: there the export makes its file, exclusively, once it begins to write, else takes the
// regular file the name holds itself (never through a link); callers with nothing but a name
// (the benchmarks, the tests) use that.
class ExportTarget {
public:
    ExportTarget(ExportFile file);
    ExportTarget(QString path);

    const QString& path() const { return path_; }
    // The file to write into. Throws ExportError when a name holds nothing that can be written
    // (a link, a folder, a folder that refuses).
    ExportFile file() const;

private:
    std::optional<ExportFile> file_;
    QString path_;
};

} // namespace bastovin

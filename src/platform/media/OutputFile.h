#pragma once

#include "platform/media/MediaPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bastovin::media {

// A file its caller made and holds open for reading and writing at `descriptor`: what is
// written goes through the descriptor, and `path`, the name it was made under, only says which
// file it is (for messages, and for removing it while that name still holds it).
struct HeldFile {
    std::string path;
    int descriptor = -1;
};

// The file a muxer writes to, through an I/O context of our own on a plain file descriptor.
// Opening the path ourselves means no part of it is ever read as an FFmpeg protocol name, and
// every write error reaches us (the I/O context keeps it in `error`, where callers check it).
//
// `byteLimit` caps the file's size like a full disk would: the write that crosses it puts
// what still fits and fails with ENOSPC. A negative limit means none.
class OutputFile {
public:
    // The name a file takes when the one it was to have is taken: the n-th other (n from 2)
    // for `path`.
    using OtherName = std::function<std::string(const std::string& path, int n)>;

    // Creates or truncates the file; throws MediaError with the system's text.
    OutputFile(const std::string& path, std::int64_t byteLimit = -1);
    // Writes into the file its caller holds (a copy of its descriptor is taken), emptied first;
    // the file is never opened again by its name, so a link or another file put at that name
    // meanwhile is not written. Throws MediaError with the system's text.
    explicit OutputFile(const HeldFile& file, std::int64_t byteLimit = -1);
    // Creates a new file at `path`, or at the first free other name when something has that
    // name already (a file, a folder, a link, which is never followed): nothing there is
    // replaced or touched. Throws MediaError with the system's text.
    static std::unique_ptr<OutputFile> createNew(
        const std::string& path, const OtherName& otherName, std::int64_t byteLimit = -1);
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Runs before each write, on the writing thread (lets tests stall the disk); must not throw.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }

    AVIOContext* io() const { return io_; }
    // Where the file is: where it was created, or where keep put it.
    const std::string& path() const { return path_; }
    // The file's descriptor until close, for reading back what was written (when it was opened
    // for reading too).
    int descriptor() const { return fd_; }
    // Bytes written so far.
    std::int64_t size() const { return end_; }

    // Flushes what the I/O context still buffers and closes the descriptor. Returns 0 or a
    // negative FFmpeg error code (the first write error, else the close error).
    int close();

    // Removes the file from its folder while its name still holds it (errors ignored). The
    // descriptor stays valid until close.
    void remove();

    // Makes sure `bytes` more fit on the disk (and under the cap), then gives them back: 0, or
    // a negative FFmpeg error code (ENOSPC for a full disk). A file system that cannot tell is
    // taken at its word.
    int reserve(std::int64_t bytes);

    // The muxer's writes end on a box boundary after each packet it takes. markComplete notes
    // that boundary; after a failed write, truncateToComplete cuts the file back to it, so a
    // full disk leaves whole boxes that readers can open, not a box cut in the middle.
    void markComplete();
    void truncateToComplete();
    std::int64_t completeSize() const { return complete_; }

    // Whether the open file has lost its last name: it, or its folder, was removed.
    bool isRemoved() const;
    // Gives the open file, removed from its folder, a name again: in the first of `folders`
    // that is a folder (the last one is made when missing), under its own name or the first
    // free other name; nothing there is replaced. Where the system can link the file back it
    // does; else the file is copied there and written there from then on (a file made by
    // createNew: the copy reads it through its descriptor, so the caller flushes the I/O
    // context first). The path it has then, or empty when no folder took it.
    std::string keep(const std::vector<std::string>& folders, const OtherName& otherName);

private:
    OutputFile(std::string path, int fd, std::int64_t byteLimit);
    static int writePacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    // 0 once the file has the name `target`; EEXIST when something else has it; another errno
    // when `target`'s folder cannot take the file.
    int nameAgain(const std::string& target);
    int copyTo(const std::string& target);
    void hold();

    std::string path_;
    std::int64_t byteLimit_;
    int fd_ = -1;
    std::int64_t position_ = 0;
    std::int64_t end_ = 0;
    std::int64_t complete_ = 0;
    int held_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    AVIOContext* io_ = nullptr;
    std::function<void()> beforeWrite_;
};

} // namespace bastovin::media

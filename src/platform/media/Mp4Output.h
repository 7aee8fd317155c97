#pragma once

#include "platform/media/MediaPtr.h"
#include "platform/media/OutputFile.h"

#include <memory>
#include <string>

namespace bastovin::media {

// A plain MP4 file (one index, not fragments) with its index moved to the front when it is
// finished, so a player can start before it has the whole file. Written through OutputFile
// into a file its caller made, and read back for the move through the same descriptor: the
// name is never opened again. Every write error is seen and a size cap can stand in for a full
// disk in tests. A file that is not finished is removed.
class Mp4Output {
public:
    // Writes into `file` (emptied first), which must be open for reading and writing; throws
    // MediaError.
    explicit Mp4Output(const HeldFile& file, std::int64_t byteLimit = -1);
    ~Mp4Output();

    Mp4Output(const Mp4Output&) = delete;
    Mp4Output& operator=(const Mp4Output&) = delete;

    AVFormatContext* format() const { return format_.get(); }
    // A new stream; throws MediaError.
    AVStream* addStream();

    // Writes the header; throws MediaError.
    void start();
    // Interleaves and writes one packet, its times in the stream's own units; throws MediaError
    // when the file cannot take it.
    void write(AVPacket* packet);
    // Writes the rest and the index and closes the file; throws MediaError, and the file is
    // then removed.
    void finish();

private:
    static int openForReading(
        AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
    static int closeReading(AVFormatContext* s, AVIOContext* pb);
    void fail(int code);

    std::unique_ptr<OutputFile> file_;
    FormatContextPtr format_;
    bool finished_ = false;
};

} // namespace bastovin::media

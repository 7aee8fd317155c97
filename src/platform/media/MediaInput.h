#pragma once

#include "platform/media/InputFile.h"
#include "platform/media/MediaPtr.h"
#include "platform/media/Mp4Fragments.h"

#include <memory>
#include <stop_token>
#include <string>

namespace bastovin::media {

// A recording opened for reading. Only FFmpeg's MP4/QuickTime reader is used, on the one
// regular file we opened ourselves (see InputFile), so neither the name nor the contents of a
// file can make FFmpeg read anything else (a playlist saved as ".mp4" cannot reach the network
// or other files), and FFmpeg sees the file as long as it was when opened. Nothing is ever
// written. Every read gives up as soon as `stop` is requested.
//
// A fragmented file cut short (see Mp4Extent) reads as far as its data goes: the samples its
// last fragments list without their data are passed over, not taken for its end.
class MediaInput {
public:
    // How much is read on opening. Streams: FFmpeg decodes the first packets of each stream
    // to learn what the container leaves out (exact start times, pixel formats). Header: only
    // the file's own description (sizes, durations, turn, the sample index), which is all
    // the library's details need and several times faster.
    enum class Probe { Streams, Header };

    // Opens the file; throws MediaError, or Cancelled.
    explicit MediaInput(const std::string& path, std::stop_token stop = {}, Probe probe = Probe::Streams);
    // Reads a file opened already, which others may read at the same time; the same throws.
    explicit MediaInput(std::shared_ptr<const InputFile> file, std::stop_token stop = {}, Probe probe = Probe::Streams);

    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return format_.get(); }
    const std::string& path() const { return file_->path(); }
    // What the file's boxes say of how much of it is there.
    const Mp4Extent& extent() const { return extent_; }
    // The main video and sound streams; null when the file has none.
    AVStream* video() const { return video_; }
    AVStream* audio() const { return audio_; }

    // The next packet of any stream; false at the end of the file. A read error that is not
    // the end throws MediaError, a stop throws Cancelled.
    bool read(AVPacket* packet);
    // Moves to the keyframe of the video stream at or before `seconds` (the file's own time).
    void seekVideo(double seconds);

    bool stopRequested() const { return stop_.stop_requested(); }
    // Throws Cancelled once a stop was requested.
    void checkStop() const;

private:
    static int interrupted(void* opaque);
    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    struct IoDeleter {
        void operator()(AVIOContext* io) const;
    };

    std::shared_ptr<const InputFile> file_;
    Mp4Extent extent_;
    std::stop_token stop_;
    std::int64_t position_ = 0;
    std::int64_t skipped_ = 0;
    std::unique_ptr<AVIOContext, IoDeleter> io_;
    InputContextPtr format_;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
};

} // namespace bastovin::media

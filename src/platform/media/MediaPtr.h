#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <stdexcept>
#include <string>

namespace bastovin::media {

// Owning handles for the FFmpeg objects we use; each frees its object the FFmpeg way.
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct FormatContextDeleter {
    // Output contexts only: the I/O context is not ours to close here.
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};

// Input contexts (a demuxer or a capture device): closing also closes what they read from.
struct InputContextDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;

// An option dictionary for one FFmpeg call, freed with it.
struct Dictionary {
    AVDictionary* d = nullptr;
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary() { av_dict_free(&d); }
    void set(const char* key, const std::string& value) { av_dict_set(&d, key, value.c_str(), 0); }
    // What the receiver left: options it did not know, which must not pass unnoticed (a
    // fragment option dropped would give a file that does not survive a crash). Empty when
    // every option was taken.
    std::string left() const
    {
        std::string names;
        const AVDictionaryEntry* entry = nullptr;
        while ((entry = av_dict_get(d, "", entry, AV_DICT_IGNORE_SUFFIX)))
            names += (names.empty() ? "" : ", ") + std::string(entry->key);
        return names;
    }
};

// The text FFmpeg gives for an error code.
std::string errorText(int averror);

// FFmpeg's own log stops at errors unless someone asked for more, and goes to the category
// "bastovin.ffmpeg" (off by default); called before any work.
void quietLibraryLogs();

// Allocation failures of these tiny objects are out-of-memory conditions.
FramePtr makeFrame();
PacketPtr makePacket();

// An FFmpeg call that failed: its text, and the code when there is one.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const std::string& message, int code = 0)
        : std::runtime_error(message)
        , code_(code)
    {
    }
    int code() const { return code_; }

private:
    int code_;
};

// Work given up because its caller asked it to stop.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled."; }
};

} // namespace bastovin::media

#pragma once

#include "platform/media/MediaPtr.h"
#include "platform/media/OutputFile.h"
#include "platform/media/SoundTrackEncoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bastovin::media {

enum class VideoEncoding { H264, Hevc };

struct VideoTrackSettings {
    VideoEncoding encoding = VideoEncoding::H264;
    int width = 0;
    int height = 0;
    int fps = 30;
    std::int64_t bitRate = 0;
    // The encoder preset; empty takes defaultPreset(encoding).
    std::string preset;
    // Cores the encoder may use, 0 for all. x264 follows the process's CPU affinity by itself;
    // x265 pins its own thread pool and needs telling.
    int cores = 0;
};

struct Mp4WriterSettings {
    std::string path;
    // The name the file takes when `path` names something already, and when the file is removed
    // while it is written: the n-th other (n from 2) for a path; none: `path` only.
    OutputFile::OtherName otherName;
    // Where a file removed while it is written is kept when its own folder is gone (made when
    // missing); empty: only in its own folder.
    std::string keepFolder;
    // Called on whichever thread met it, once the writer has failed and once it has found its
    // file removed, so that the owner hears of it before the next sample; must not block.
    std::function<void()> onProblem;
    VideoTrackSettings video;
    std::optional<AudioTrackSettings> audio;
    std::int64_t fragmentMicroseconds = 5'000'000;
    // Size cap of the file, as a full disk would impose it; negative for none.
    std::int64_t byteLimit = -1;
    // Frames waiting for the encoder thread, and canvas frames in the pool at most: the first
    // `framePoolReady` are made before the start, the others when the caller needs them (when
    // the encoder falls behind), so that a recording holds only the pictures it uses.
    int encoderQueueCapacity = 6;
    int framePoolSize = 8;
    int framePoolReady = 3;
    // Runs on the encoder thread before each frame is encoded (lets tests hold the encoder).
    std::function<void()> beforeEncode;
    // Runs before each write to the file, on the thread that writes (lets tests stall the disk);
    // it must not throw.
    std::function<void()> beforeWrite;
    // Runs on the encoder thread before the spare encoder of a start ahead is made (lets tests
    // make that warm-up fail).
    std::function<void()> beforeSpareWarmUp;
    // More options for the muxer, after the writer's own; one it does not know fails the start
    // (tests give it a misspelt one).
    std::vector<std::pair<std::string, std::string>> extraMuxerOptions;
};

// One fragmented MP4 file with an H.264 or HEVC video track and an optional AAC track.
//
// Video frames are rendered by the caller into persistent canvas frames of a small pool and
// handed to an encoder thread through a short queue, so the caller never waits for the encoder:
// when the queue is full or no canvas frame is free, the writer is not ready and the caller
// skips the frame. Audio is encoded on the caller's thread. Packets of both tracks are muxed
// under one lock, and the I/O error is checked after every write, so a full disk turns the
// writer's status to failed instead of going unnoticed.
//
// The file never replaces anything: it is created at the first free name. Whenever a fragment
// reaches it, and at the finish, the writer makes sure it still has a name: a file removed
// meanwhile (or whose folder was) is given one again, so what it holds is not lost when it is
// closed.
//
// Times: video in ticks of 1/90000 s, audio in frames of the track's sample rate.
class Mp4Writer {
public:
    enum class Stage { File, VideoTrack, AudioTrack, Start };
    class Error : public MediaError {
    public:
        Error(Stage stage, const std::string& message)
            : MediaError(message)
            , stage_(stage)
        {
        }
        Stage stage() const { return stage_; }

    private:
        Stage stage_;
    };

    enum class Status { Configured, Writing, Completed, Failed, Cancelled };

    static constexpr int kVideoTicksPerSecond = 90000;
    static const char* defaultPreset(VideoEncoding encoding);
    // The frame threads x264 is given for pictures of this size and rate on this many processors.
    static int encoderFrameThreads(int width, int height, int fps, int processors);

    // Creates the file (at `path`, or at its first free other name) and opens the encoders.
    // Throws Error; a failure after the file was created removes it.
    explicit Mp4Writer(Mp4WriterSettings settings);
    // A writer that never started, or never put a byte into its file, removes the file; any
    // other file is left as it is, with its complete fragments readable.
    ~Mp4Writer();

    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // When the start comes: with the recording, its first picture close behind, or ahead of
    // it while a countdown runs, which leaves time for the HEVC encoder's warm-up too.
    enum class Lead { AtOnce, Ahead };

    // Starts the file and the encoder thread. Throws Error (stage Start) and removes the file,
    // also when the disk has no room for the file's start or an option was not taken.
    // The encoder is warmed up on that thread before it takes the first picture; should the
    // H.264 encoder's warm-up fail, the writer fails as on a write that failed. The HEVC
    // warm-up (ahead only) gives way to the first picture, and a failure of it only costs
    // the warm-up.
    void start(Lead lead = Lead::AtOnce);

    // The video side, used from one thread.
    bool isReadyForVideo() const;
    // Waits until ready; false when the writer stopped writing instead.
    bool waitUntilReadyForVideo();
    // A free canvas frame (YUV420P, BT.709 limited range, the track's size), or null when the
    // memory for another cannot be had. Pool frames keep their pixels between uses; the writer
    // never clears them.
    AVFrame* takeVideoFrame();
    // Queues a canvas frame from takeVideoFrame at `ticks`; false when not writing or not ready.
    bool appendVideo(AVFrame* canvas, std::int64_t ticks);

    // Interleaved float samples placed at `startFrame` of the audio time line. A gap before
    // them is filled with silence and a part already written is left out, so the track's time
    // line never shifts; with no frames, it is silence up to `startFrame`. False when not
    // writing.
    bool appendAudio(std::int64_t startFrame, const float* samples, std::int64_t frames);
    std::int64_t audioFramesWritten() const { return audio_ ? audio_->end() : 0; }

    // Ends both tracks (the last video frame lasts until `endTicks`), writes the end of the
    // file and closes it. Waits for the encoder thread. Status becomes Completed or Failed; a
    // file left without a whole fragment (nothing a player could open) is removed.
    void finish(std::int64_t endTicks);
    // Stops without finishing and removes the file; a file that finish completed, or kept
    // after a failure, stays.
    void cancel();

    Status status() const { return status_.load(); }
    std::string errorMessage() const;
    // Where the file is: the name it was created at, or where it was kept after it was removed.
    std::string path() const;
    // Whether the file was found removed while it was written, and whether it was then kept
    // (at path()) or could not be (it goes when it is closed).
    enum class Removal { None, Kept, Lost };
    Removal removal() const { return removal_.load(); }
    // Whether the file holds a whole fragment: pictures a player can open.
    bool hasContent() const;

private:
    struct Job {
        enum class Kind { Frame, End, Stop } kind = Kind::Frame;
        FramePtr frame;
        std::int64_t ticks = 0;
    };

    static CodecContextPtr openVideoEncoder(const VideoTrackSettings& video, bool globalHeader);
    void openVideo();
    void openAudio();
    void allocatePool();
    bool addPoolFrame();
    void fail(const std::string& message);
    void tellProblem();
    // With muxMutex_ held, after bytes reached the file: a file that lost its name gets one.
    void checkNamed();
    void failFromEncoderThread(std::exception_ptr error) noexcept;
    bool mux(AVPacket* packet, AVStream* stream, AVRational from);
    // With muxMutex_ held, after the muxer wrote (`r`, its result): a write that failed cuts the
    // file back to its last whole box and fails the writer; one that did not marks the new end.
    bool settleWrite(int r);
    void encoderLoop();
    int warmUpVideo(const AVFrame& black);
    void warmUpSpare(const AVFrame& black);
    int runSpare(AVCodecContext* spare, const AVFrame& black);
    static int sendBlack(AVCodecContext* encoder, const AVFrame* black, std::int64_t pts, AVPacket* packet);
    bool hasJobs() const;
    void encode(AVCodecContext* encoder, const AVFrame* frame);
    void writeVideoPacket(PacketPtr packet);
    AVFrame* freeCanvas() const;
    void wakeWaiters();
    void finishAudio();
    void stopEncoderThread(bool drain, std::int64_t endTicks);

    Mp4WriterSettings settings_;
    std::unique_ptr<OutputFile> file_;
    FormatContextPtr format_;
    CodecContextPtr video_;
    AVStream* videoStream_ = nullptr;
    // Encoded on the caller's thread.
    std::unique_ptr<SoundTrackEncoder> audio_;

    std::atomic<Status> status_ { Status::Configured };
    mutable std::mutex stateMutex_;
    std::string message_;
    std::string path_;
    std::atomic<Removal> removal_ { Removal::None };

    mutable std::mutex muxMutex_;
    // The file's size after its header, and when checkNamed last looked.
    std::int64_t headerSize_ = 0;
    std::int64_t checkedSize_ = 0;

    // Encoder thread and its queue.
    std::vector<FramePtr> pool_;
    mutable std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    std::deque<Job> jobs_;
    std::thread encoder_;
    PacketPtr heldVideo_;
    int warmUpFrames_ = 0;
    bool sentVideo_ = false; // the first real picture, once sent, is not forced to be a key frame
    int trimAfter_ = 0; // real pictures until what the spare encoder left is given back
    std::int64_t endTicks_ = 0;
};

} // namespace bastovin::media

#include "platform/media/Mp4Writer.h"

#include "platform/Processors.h"
#include "platform/media/FrameRateTag.h"
#include "platform/media/LargeBuffer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QLoggingCategory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

namespace bastovin::media {

namespace {

Q_LOGGING_CATEGORY(lcWriter, "bastovin.media.writer")

constexpr int kMaxEncoderFrameThreads = 8;
// What one x264 frame thread keeps up with, in pixels a second, on screen content at our preset
// (measured on a busy machine: about 120 million; a second thread adds less than half as much
// again).
constexpr double kPixelsPerFrameThread = 120e6;

constexpr AVRational kVideoTimeBase { 1, Mp4Writer::kVideoTicksPerSecond };
// How far one track may run ahead of the other in the muxer's queue.
constexpr std::int64_t kMaxInterleaveMicroseconds = 1'000'000;

// Room asked for at the start: the file's header and the beginning of its first fragment. A
// disk without it fails the start, not the recording a few seconds in.
constexpr std::int64_t kRoomToStart = 64 * 1024;

// Black pictures for the spare HEVC encoder: enough to fill x265's lookahead and every frame
// thread at our preset. At 1080p on 8 processors the file's encoder then took about 5,000 fresh
// pages instead of 42,000 (after a spare of eight pictures, 10,000; of twelve, 5,000).
constexpr int kSparePictures = 16;

// glibc serves a block above its mmap threshold with a mapping of its own, handed back to the
// system the moment the block is freed, so what one encoder frees is fresh pages again for the
// next. Freeing such a block moves the threshold up to the block's size, up to 4 MiB for each
// byte of a long (32 MiB), and the heap's trim threshold to twice that (mallopt(3)). One
// untouched block just under that size, freed, does it: the blocks of the encoder made next then
// come from the heap and stay there when it is freed. glibc comes to the same state on its own
// once anything frees a block that large.
void keepFreedBlocksInTheHeap()
{
#ifdef __GLIBC__
    constexpr std::size_t kLargestThreshold = std::size_t(4) * 1024 * 1024 * sizeof(long);
    // Volatile, so that the pair is not optimised away.
    void* volatile block = std::malloc(kLargestThreshold - 8 * 1024);
    std::free(block);
#endif
}

// What the spare encoder left in the heap and the file's encoder did not take again goes back to
// the system.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

int Mp4Writer::encoderFrameThreads(int width, int height, int fps, int processors)
{
    // x264 would start one and a half frame threads per processor. For a live source the ones
    // beyond what the picture rate needs only cost: each holds its pictures (about 20 MB at
    // 1080p), and handing pictures between them takes CPU time of its own (at 1080p60 two threads
    // spend a fifth less per picture than eight).
    const double pixelsPerSecond = double(std::max(width, 1)) * std::max(height, 1) * std::max(fps, 1);
    const int wanted = static_cast<int>(std::ceil(pixelsPerSecond / kPixelsPerFrameThread));
    return std::clamp(wanted, 1, std::clamp(processors, 1, kMaxEncoderFrameThreads));
}

const char* Mp4Writer::defaultPreset(VideoEncoding encoding)
{
    // x264: the fastest preset that still gives the High profile (ultrafast drops CABAC and
    // the 8x8 transform, which makes it Constrained Baseline). On screen content at 1080p60 the
    // next one, veryfast, costs about a quarter more time per frame for a hardly better picture
    // (SSIM against the source 0.991 against 0.989). x265: its fastest.
    return encoding == VideoEncoding::H264 ? "superfast" : "ultrafast";
}

Mp4Writer::Mp4Writer(Mp4WriterSettings settings)
    : settings_(std::move(settings))
{
    quietLibraryLogs();
    try {
        file_ = OutputFile::createNew(settings_.path, settings_.otherName, settings_.byteLimit);
        path_ = file_->path();
    } catch (const MediaError& e) {
        throw Error(Stage::File, e.what());
    }
    file_->setBeforeWrite(settings_.beforeWrite);
    try {
        AVFormatContext* context = nullptr;
        int r = avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr);
        if (r < 0 || !context)
            throw Error(Stage::File, errorText(r < 0 ? r : AVERROR(ENOMEM)));
        format_.reset(context);
        format_->pb = file_->io();
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The muxer closes a fragment when the first track reaches its length, with what the
        // other track has sent by then. The picture and the sound come out of their encoders
        // with different delays (the sound's mixing waits a third of a second for late
        // sources), so packets are handed over in time order: a fragment then holds both
        // tracks up to the same moment, and a recording cut short by a crash keeps the sound
        // of every picture it has. A track that sends nothing for a while (a window that does
        // not change) holds the other back no more than this.
        format_->max_interleave_delta = kMaxInterleaveMicroseconds;
        frameRateTag::store(*format_, settings_.video.fps);
        openVideo();
        if (settings_.audio)
            openAudio();
        allocatePool();
    } catch (...) {
        format_.reset();
        file_->close();
        file_->remove();
        status_ = Status::Cancelled;
        throw;
    }
}

Mp4Writer::~Mp4Writer()
{
    if (encoder_.joinable())
        stopEncoderThread(false, 0);
    Status s = status_.load();
    bool untouched = s == Status::Configured || (s == Status::Writing && file_ && file_->size() == 0);
    format_.reset();
    if (file_) {
        file_->close();
        if (untouched)
            file_->remove();
    }
}

// An encoder with the track's settings, opened; `globalHeader` when the container keeps the
// parameter sets apart from the pictures.
CodecContextPtr Mp4Writer::openVideoEncoder(const VideoTrackSettings& v, bool globalHeader)
{
    // 4:2:0 pictures have even sides. Refused here, before x264 refuses them itself: it does
    // so only after allocating some of its memory, which it then loses.
    if (v.width < 2 || v.height < 2 || v.width % 2 != 0 || v.height % 2 != 0)
        throw Error(Stage::VideoTrack, errorText(AVERROR(EINVAL)));
    const bool h264 = v.encoding == VideoEncoding::H264;
    const AVCodec* codec = avcodec_find_encoder_by_name(h264 ? "libx264" : "libx265");
    if (!codec)
        throw Error(Stage::VideoTrack, "no encoder");
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        throw Error(Stage::VideoTrack, errorText(AVERROR(ENOMEM)));

    AVCodecContext* c = encoder.get();
    c->width = v.width;
    c->height = v.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = kVideoTimeBase;
    c->framerate = { std::max(v.fps, 1), 1 };
    c->bit_rate = v.bitRate;
    c->gop_size = 2 * std::max(v.fps, 1);
    c->max_b_frames = 0;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (h264) {
        const int processors = v.cores > 0 ? v.cores : usableProcessors();
        c->thread_count = encoderFrameThreads(v.width, v.height, v.fps, processors);
    }

    Dictionary options;
    options.set("preset", v.preset.empty() ? defaultPreset(v.encoding) : v.preset);
    // A picture given as a key frame starts the stream afresh: the first real one after the
    // warm-up (warmUpVideo).
    options.set("forced-idr", "1");
    if (h264) {
        options.set("profile", "high");
        // Without B-frames or a rate lookahead there is nothing for a lookahead thread to
        // decide ahead: it would only hold a picture more (about 12 MB at 1080p) and hand each
        // one over between threads.
        options.set("x264-params", "sync-lookahead=0");
    } else {
        std::string params = "bframes=0:open-gop=0:log-level=error";
        if (v.cores > 0)
            params += ":pools=" + std::to_string(v.cores);
        options.set("x265-params", params);
    }
    int r = avcodec_open2(c, codec, &options.d);
    if (r < 0)
        throw Error(Stage::VideoTrack, errorText(r));
    if (const std::string left = options.left(); !left.empty())
        throw Error(Stage::VideoTrack, "the encoder did not take: " + left);
    return encoder;
}

void Mp4Writer::openVideo()
{
    const auto& v = settings_.video;
    const bool h264 = v.encoding == VideoEncoding::H264;
    video_ = openVideoEncoder(v, format_->oformat->flags & AVFMT_GLOBALHEADER);
    // A picture for each frame thread and a few for the stages around them. Not for x265: its
    // average bit rate control takes the first pictures as the measure of what follows and
    // overspends for seconds (three to four times the bit rate asked for, on a short recording,
    // with black pictures and with faint noise alike). It gets a spare instead (warmUpSpare).
    warmUpFrames_ = h264 ? video_->thread_count + 4 : 0;

    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_)
        throw Error(Stage::VideoTrack, errorText(AVERROR(ENOMEM)));
    videoStream_->time_base = kVideoTimeBase;
    videoStream_->avg_frame_rate = video_->framerate;
    int r = avcodec_parameters_from_context(videoStream_->codecpar, video_.get());
    if (r < 0)
        throw Error(Stage::VideoTrack, errorText(r));
    if (!h264)
        videoStream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
}

void Mp4Writer::openAudio()
{
    try {
        audio_ = std::make_unique<SoundTrackEncoder>(format_.get(), *settings_.audio,
            [this](AVPacket* packet) { return mux(packet, audio_->stream(), audio_->timeBase()); });
    } catch (const MediaError& e) {
        throw Error(Stage::AudioTrack, e.what());
    }
}

void Mp4Writer::allocatePool()
{
    const int ready = std::clamp(settings_.framePoolReady, 1, std::max(settings_.framePoolSize, 1));
    for (int i = 0; i < ready; ++i)
        if (!addPoolFrame())
            throw Error(Stage::VideoTrack, errorText(AVERROR(ENOMEM)));
}

bool Mp4Writer::addPoolFrame()
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = settings_.video.width;
    frame->height = settings_.video.height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (allocatePicture(frame.get()) < 0)
        return false;
    // Black once, so a frame never holds stale memory; after this only renders touch it.
    std::memset(frame->data[0], 16, static_cast<size_t>(frame->linesize[0]) * frame->height);
    for (int p = 1; p < 3; ++p)
        std::memset(frame->data[p], 128, static_cast<size_t>(frame->linesize[p]) * ((frame->height + 1) / 2));
    pool_.push_back(std::move(frame));
    return true;
}

void Mp4Writer::start(Lead lead)
{
    if (status_ != Status::Configured)
        throw Error(Stage::Start, "");
    Dictionary options;
    options.set("movflags", std::string("+empty_moov+default_base_moof+delay_moov") + frameRateTag::kMovFlags);
    options.set("frag_duration", std::to_string(settings_.fragmentMicroseconds));
    for (const auto& [key, value] : settings_.extraMuxerOptions)
        options.set(key.c_str(), value);
    std::string failure;
    int r = avformat_write_header(format_.get(), &options.d);
    if (r >= 0) {
        avio_flush(file_->io());
        r = file_->io()->error;
    }
    if (r >= 0)
        r = file_->reserve(kRoomToStart);
    // A black picture for the warm-up, held by it alone (see warmUpVideo).
    FramePtr black = makeFrame();
    if (r >= 0 && !black)
        r = AVERROR(ENOMEM);
    if (r >= 0)
        r = av_frame_ref(black.get(), pool_.front().get());
    if (r < 0)
        failure = errorText(r);
    else if (const std::string left = options.left(); !left.empty())
        failure = "the muxer did not take: " + left;
    if (!failure.empty()) {
        status_ = Status::Failed;
        {
            std::lock_guard lock(stateMutex_);
            message_ = failure;
        }
        format_.reset();
        file_->close();
        file_->remove();
        throw Error(Stage::Start, failure);
    }
    file_->markComplete();
    headerSize_ = checkedSize_ = file_->completeSize();
    status_ = Status::Writing;
    // The warm-up runs on the encoder's thread, while the sources start: the first picture
    // waits for it there.
    // The spare HEVC encoder takes 0.9-1.7 s on a busy machine: without a countdown the first
    // pictures would wait longer for it than they wait for memory without it.
    const bool spare = lead == Lead::Ahead && settings_.video.encoding == VideoEncoding::Hevc;
    encoder_ = std::thread([this, black = std::move(black), spare]() mutable {
        // Nothing may leave the thread: it would end the program. What ends it early (no memory
        // for a picture or a packet) fails the file, which keeps its complete fragments.
        try {
            if (const int warmed = warmUpVideo(*black); warmed < 0)
                fail(errorText(warmed));
            else if (spare)
                warmUpSpare(*black);
            black.reset();
            wakeWaiters();
            encoderLoop();
        } catch (...) {
            failFromEncoderThread(std::current_exception());
        }
    });
}

std::string Mp4Writer::errorMessage() const
{
    std::lock_guard lock(stateMutex_);
    return message_;
}

std::string Mp4Writer::path() const
{
    std::lock_guard lock(stateMutex_);
    return path_;
}

bool Mp4Writer::hasContent() const
{
    std::lock_guard lock(muxMutex_);
    return file_ && file_->completeSize() > headerSize_;
}

void Mp4Writer::fail(const std::string& message)
{
    {
        std::lock_guard lock(stateMutex_);
        Status expected = Status::Writing;
        if (!status_.compare_exchange_strong(expected, Status::Failed))
            return;
        message_ = message;
    }
    wakeWaiters();
    tellProblem();
}

void Mp4Writer::tellProblem()
{
    if (settings_.onProblem)
        settings_.onProblem();
}

// A file removed while it is written (by a clean-up, a sync client, a user in the file manager)
// would take everything with it when it is closed; the save folder may have gone with it. Its
// descriptor still holds it all, so it is given a name again at once.
void Mp4Writer::checkNamed()
{
    checkedSize_ = file_->completeSize();
    if (!file_->isRemoved())
        return;
    std::vector<std::string> folders { std::filesystem::path(file_->path()).parent_path().string() };
    if (!settings_.keepFolder.empty())
        folders.push_back(settings_.keepFolder);
    const std::string kept = file_->keep(folders, settings_.otherName);
    const Removal before = removal_.load();
    {
        std::lock_guard lock(stateMutex_);
        if (!kept.empty())
            path_ = kept;
        removal_ = kept.empty() ? Removal::Lost : Removal::Kept;
    }
    if (kept.empty())
        qCWarning(lcWriter) << "the file was removed while it was written, and no folder takes it again";
    else
        qCWarning(lcWriter) << "the file was removed while it was written; it is kept as" << kept.c_str();
    if (before == Removal::None)
        tellProblem();
}

void Mp4Writer::failFromEncoderThread(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            fail(errorText(AVERROR(ENOMEM)));
        } catch (const std::exception& e) {
            fail(e.what());
        } catch (...) {
            fail(errorText(AVERROR_UNKNOWN));
        }
    } catch (...) {
        // Not even the message could be had: the status alone tells.
        Status expected = Status::Writing;
        status_.compare_exchange_strong(expected, Status::Failed);
        jobsChanged_.notify_all();
    }
}

bool Mp4Writer::mux(AVPacket* packet, AVStream* stream, AVRational from)
{
    std::lock_guard lock(muxMutex_);
    if (status_ != Status::Writing)
        return false;
    av_packet_rescale_ts(packet, from, stream->time_base);
    packet->stream_index = stream->index;
    // Takes the packet's data; what the caller holds afterwards is blank.
    if (!settleWrite(av_interleaved_write_frame(format_.get(), packet)))
        return false;
    if (file_->completeSize() != checkedSize_)
        checkNamed();
    return true;
}

bool Mp4Writer::settleWrite(int r)
{
    // The muxer may report success while the I/O context holds a write error (a full disk
    // shows up only there), so the error is read after every write.
    if (r >= 0) {
        avio_flush(file_->io());
        r = file_->io()->error;
    }
    if (r < 0) {
        file_->truncateToComplete();
        fail(errorText(r));
        return false;
    }
    file_->markComplete();
    return true;
}

// ---- video ------------------------------------------------------------------------------

// The encoder takes the memory for its pictures as it first needs them, and on a busy machine
// the first use of fresh memory costs tens of milliseconds a picture at 1440p: the first second
// of a recording would be lost to it, the encoder holding up every frame behind it. So it is
// given black pictures before the first real one, enough to pass through every stage of its
// frame threads; their packets are thrown away, and the first real picture starts the stream
// afresh (an IDR frame), so nothing in the file refers to them. A negative error code when the
// encoder fails.
int Mp4Writer::warmUpVideo(const AVFrame& black)
{
    PacketPtr packet = makePacket();
    for (int i = 0; i < warmUpFrames_; ++i) {
        // The pictures must leave the average bit rate control as it would be without them, or
        // the first seconds of the file overspend (by a sixth over ten seconds). x264 weighs
        // each picture by its duration: black ones a tick apart weigh nothing. They come before
        // the recording's zero; see writeVideoPacket.
        const std::int64_t pts = i - warmUpFrames_;
        if (const int r = sendBlack(video_.get(), &black, pts, packet.get()); r != AVERROR(EAGAIN))
            return r;
    }
    return 0;
}

// Gives the encoder a picture of `black` at `pts` (no picture: the end of the stream) and drops
// the packets it has ready. AVERROR(EAGAIN) when it wants more, AVERROR_EOF at its end, else a
// failure.
int Mp4Writer::sendBlack(AVCodecContext* encoder, const AVFrame* black, std::int64_t pts, AVPacket* packet)
{
    FramePtr frame;
    if (black) {
        frame = makeFrame();
        if (const int r = av_frame_ref(frame.get(), black); r < 0)
            return r;
        frame->pts = pts;
    }
    int r = avcodec_send_frame(encoder, frame.get());
    while (r >= 0) {
        r = avcodec_receive_packet(encoder, packet);
        av_packet_unref(packet);
    }
    return r;
}

// x265's first pictures wait for memory: at 1080p its first dozen take about 170 MB of fresh
// pages, and on a busy machine the first touches of them held those pictures 100-450 ms each, so
// the queue overflowed for about a second. The file's encoder cannot be given black pictures
// beforehand (see openVideo). So while a countdown runs, a spare with the same settings takes
// that memory, on this thread, and gives it back to the heap, where the file's encoder, asking
// for the same blocks on the same thread, takes it again. Nothing of the spare reaches the file.
// It gives way to the first real picture or a stop, and freeing it waits only for the pictures
// its frame threads hold; should it fail, the recording goes on without it.
void Mp4Writer::warmUpSpare(const AVFrame& black)
{
    try {
        if (settings_.beforeSpareWarmUp)
            settings_.beforeSpareWarmUp();
        keepFreedBlocksInTheHeap();
        CodecContextPtr spare
            = openVideoEncoder(settings_.video, (video_->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0);
        // Once the file's encoder has had as many pictures as the spare, it has taken back what
        // it will; what is left goes back to the system then (8-9 ms, on this thread).
        trimAfter_ = kSparePictures;
        if (const int r = runSpare(spare.get(), black); r < 0)
            qCInfo(lcWriter) << "the spare encoder failed; the recording goes on without its warm-up:"
                             << errorText(r).c_str();
    } catch (const std::exception& e) {
        qCInfo(lcWriter) << "the spare encoder could not be made; the recording goes on without its warm-up:"
                         << e.what();
    }
}

// Black pictures at the track's rate, then the end of the stream, so that every frame thread
// has had one; their packets are dropped. Stops early when a job waits. A negative error code
// when the encoder fails.
int Mp4Writer::runSpare(AVCodecContext* spare, const AVFrame& black)
{
    PacketPtr packet = makePacket();
    for (int i = 0; i <= kSparePictures; ++i) {
        if (hasJobs())
            return 0;
        const bool last = i == kSparePictures;
        const std::int64_t pts = std::int64_t(i) * kVideoTicksPerSecond / std::max(settings_.video.fps, 1);
        if (const int r = sendBlack(spare, last ? nullptr : &black, pts, packet.get());
            r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            return r;
    }
    return 0;
}

bool Mp4Writer::hasJobs() const
{
    std::lock_guard lock(jobsMutex_);
    return !jobs_.empty();
}

// Readiness also depends on the status and on pool frames coming back, which change outside
// the lock; taking it before notifying keeps a waiter from missing the change.
void Mp4Writer::wakeWaiters()
{
    {
        std::lock_guard lock(jobsMutex_);
    }
    jobsChanged_.notify_all();
}

// A canvas frame is free when nothing but the pool holds its pixels: the queue and the
// encoder hold references while they use it.
AVFrame* Mp4Writer::freeCanvas() const
{
    for (const auto& frame : pool_) {
        bool free = true;
        for (AVBufferRef* buffer : frame->buf)
            if (buffer && !av_buffer_is_writable(buffer))
                free = false;
        if (free)
            return frame.get();
    }
    return nullptr;
}

bool Mp4Writer::isReadyForVideo() const
{
    if (status_ != Status::Writing)
        return false;
    std::lock_guard lock(jobsMutex_);
    return static_cast<int>(jobs_.size()) < settings_.encoderQueueCapacity
        && (freeCanvas() != nullptr || static_cast<int>(pool_.size()) < settings_.framePoolSize);
}

bool Mp4Writer::waitUntilReadyForVideo()
{
    std::unique_lock lock(jobsMutex_);
    jobsChanged_.wait(lock, [&] {
        return status_ != Status::Writing
            || (static_cast<int>(jobs_.size()) < settings_.encoderQueueCapacity
                && (freeCanvas() != nullptr || static_cast<int>(pool_.size()) < settings_.framePoolSize));
    });
    return status_ == Status::Writing;
}

AVFrame* Mp4Writer::takeVideoFrame()
{
    if (AVFrame* free = freeCanvas())
        return free;
    if (static_cast<int>(pool_.size()) >= settings_.framePoolSize || !addPoolFrame())
        return nullptr;
    return pool_.back().get();
}

bool Mp4Writer::appendVideo(AVFrame* canvas, std::int64_t ticks)
{
    if (status_ != Status::Writing || !canvas)
        return false;
    Job job;
    job.frame = makeFrame();
    if (av_frame_ref(job.frame.get(), canvas) < 0)
        return false;
    job.ticks = ticks;
    {
        std::lock_guard lock(jobsMutex_);
        if (static_cast<int>(jobs_.size()) >= settings_.encoderQueueCapacity)
            return false;
        jobs_.push_back(std::move(job));
    }
    jobsChanged_.notify_all();
    return true;
}

void Mp4Writer::encoderLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsChanged_.wait(lock, [&] { return !jobs_.empty(); });
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        jobsChanged_.notify_all();

        if (job.kind == Job::Kind::Stop)
            return;
        if (job.kind == Job::Kind::End) {
            if (status_ == Status::Writing)
                encode(video_.get(), nullptr);
            if (heldVideo_ && status_ == Status::Writing) {
                heldVideo_->duration = std::max<std::int64_t>(job.ticks - heldVideo_->pts, 1);
                mux(heldVideo_.get(), videoStream_, kVideoTimeBase);
            }
            heldVideo_.reset();
            return;
        }

        if (settings_.beforeEncode)
            settings_.beforeEncode();
        if (status_ != Status::Writing)
            continue; // the frame is let go; nothing more is written
        job.frame->pts = job.ticks;
        if (!sentVideo_) // the first after the warm-up
            job.frame->pict_type = AV_PICTURE_TYPE_I;
        sentVideo_ = true;
        encode(video_.get(), job.frame.get());
        if (trimAfter_ > 0 && --trimAfter_ == 0)
            releaseFreedMemory();
        // The encoder has copied the picture; this returns the canvas frame to the pool.
        job.frame.reset();
        wakeWaiters();
    }
}

// Sends a picture (nullptr: the end of the track) and passes on every packet
// the encoder has ready. An error fails the file.
void Mp4Writer::encode(AVCodecContext* encoder, const AVFrame* frame)
{
    int r = avcodec_send_frame(encoder, frame);
    while (r >= 0) {
        PacketPtr packet = makePacket();
        r = avcodec_receive_packet(encoder, packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        if (r < 0)
            break;
        writeVideoPacket(std::move(packet));
    }
    fail(errorText(r));
}

// The muxer takes a sample's duration from its packet. One packet is held back until the next
// one arrives, so every frame lasts until the next; the last one lasts until the end time.
void Mp4Writer::writeVideoPacket(PacketPtr packet)
{
    if (packet->pts < 0)
        return; // a warm-up picture's: real ones start at zero
    if (heldVideo_) {
        heldVideo_->duration = packet->pts - heldVideo_->pts;
        mux(heldVideo_.get(), videoStream_, kVideoTimeBase);
    }
    heldVideo_ = std::move(packet);
}

void Mp4Writer::stopEncoderThread(bool drain, std::int64_t endTicks)
{
    {
        std::lock_guard lock(jobsMutex_);
        if (!drain)
            jobs_.clear();
        Job job;
        job.kind = drain ? Job::Kind::End : Job::Kind::Stop;
        job.ticks = endTicks;
        jobs_.push_back(std::move(job));
    }
    jobsChanged_.notify_all();
    encoder_.join();
}

// ---- audio ------------------------------------------------------------------------------

bool Mp4Writer::appendAudio(std::int64_t startFrame, const float* samples, std::int64_t frames)
{
    if (status_ != Status::Writing || !audio_)
        return false;
    try {
        audio_->place(startFrame, samples, frames);
    } catch (const MediaError& e) {
        fail(e.what());
    }
    return status_ == Status::Writing;
}

void Mp4Writer::finishAudio()
{
    if (!audio_ || status_ != Status::Writing)
        return;
    try {
        audio_->finish();
    } catch (const MediaError& e) {
        fail(e.what());
    }
}

// ---- end --------------------------------------------------------------------------------

void Mp4Writer::finish(std::int64_t endTicks)
{
    if (status_ == Status::Configured || status_ == Status::Completed || status_ == Status::Cancelled)
        return;
    finishAudio();
    if (encoder_.joinable())
        stopEncoderThread(true, endTicks);
    bool content = false;
    {
        std::lock_guard lock(muxMutex_);
        if (status_ == Status::Writing)
            settleWrite(av_write_trailer(format_.get()));
        content = file_->completeSize() > headerSize_;
        if (content)
            checkNamed();
    }
    format_.reset();
    int r = file_->close();
    if (r < 0)
        fail(errorText(r));
    Status expected = Status::Writing;
    status_.compare_exchange_strong(expected, Status::Completed);
    // Without a whole fragment (at most the file's type and an empty index) no player opens the
    // file: it is not a recording.
    if (!content)
        file_->remove();
}

void Mp4Writer::cancel()
{
    // A finished file, complete or kept after a failure, is the recording's now.
    if (status_ == Status::Completed || (status_ == Status::Failed && !format_))
        return;
    if (encoder_.joinable())
        stopEncoderThread(false, 0);
    Status s = status_.load();
    if (s == Status::Writing || s == Status::Configured)
        status_ = Status::Cancelled;
    wakeWaiters();
    format_.reset();
    file_->close();
    file_->remove();
}

} // namespace bastovin::media

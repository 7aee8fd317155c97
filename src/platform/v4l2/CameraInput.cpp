/*
 * Opens a capture source through libavformat, decodes its video stream and hands out BGRA
 * pictures. openDevice tries its requests on a node through open, which has the device library
 * loaded and then sets up input and decoder in an Impl. A read takes a picture the decoder already
 * holds or feeds it at most one packet, and convert turns the decoded frame into BGRA in a pooled
 * buffer. The packet, frame and scaler in Impl are reused from read to read with no lock around
 * them, so reads on one object must not overlap.
 */
#include "platform/v4l2/CameraInput.h"

#include "platform/media/MediaPtr.h"

#include <dlfcn.h>
#include <mutex>

extern "C" {
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
#include <libavutil/macros.h>
#include <libavutil/pixdesc.h>
}

namespace bastovin::v4l2 {

namespace {

using media::errorText;

struct DictionaryFreer {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

// Full-range YUV formats are the JPEG ones that swscale wants named by their plain twin.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange)
{
    // fullRange is set here but not cleared, so a range the frame itself declared survives:
    // YUV420P flagged as JPEG range comes back unchanged with fullRange still true.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    default:
        return format;
    }
}

// A few picture buffers handed out in turn; one is reused once nobody else holds it.
class PicturePool {
public:
    // The pool's own reference counts as one, so a use count of 1 means that no picture uses the
    // buffer; the copy returned raises it to 2. A reused buffer still holds its old bytes, so the
    // caller has to overwrite them.
    std::shared_ptr<std::vector<std::uint8_t>> take(std::size_t size)
    {
        for (auto& buffer : buffers_) {
            if (buffer.use_count() == 1 && buffer->size() == size)
                return buffer;
        }
        auto fresh = std::make_shared<std::vector<std::uint8_t>>(size);
        // Once four buffers are kept, a fresh one replaces the first idle one, which drops buffers
        // of an outdated size. If all four are in use, the fresh one stays outside the pool and is
        // freed with its last holder.
        if (buffers_.size() < kKept)
            buffers_.push_back(fresh);
        else
            for (auto& buffer : buffers_)
                if (buffer.use_count() == 1) {
                    buffer = fresh;
                    break;
                }
        return fresh;
    }

private:
    static constexpr std::size_t kKept = 4;
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> buffers_;
};

// The capture devices live in libavdevice, which brings some sixty libraries of its own along
// (filters, speech synthesis, SDL, OpenGL, JACK, ...): about 15 MB of resident memory and their
// start-up relocations in every process that links it, while only the camera needs it. So it is
// loaded when a camera is first opened, and stays loaded: once registered, libavformat lists
// its devices for the rest of the process. Empty, or why the devices are not there.
std::string registerDevices()
{
    static std::once_flag once;
    static std::string failure;
    // The lambda returns normally even when loading fails, so call_once counts it as done: a
    // failed load is not tried again, and later calls return the same text.
    std::call_once(once, [] {
        const char* name = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            failure = std::string("the capture devices could not be loaded: ") + (reason ? reason : name);
            return;
        }
        using RegisterAll = void (*)();
        auto registerAll = reinterpret_cast<RegisterAll>(dlsym(library, "avdevice_register_all"));
        if (!registerAll) {
            failure = std::string("the capture devices could not be loaded: ") + name
                + " has no avdevice_register_all";
            return;
        }
        registerAll();
    });
    return failure;
}

} // namespace

struct CameraInput::Impl {
    media::InputContextPtr input;
    media::CodecContextPtr decoder;
    media::PacketPtr packet = media::makePacket();
    media::FramePtr frame = media::makeFrame();
    media::SwsPtr scaler;
    int streamIndex = -1;
    // The size from the stream parameters at open; convert goes by the size of each frame instead.
    int width = 0;
    int height = 0;
    // What the scaler was made for.
    int scalerWidth = 0;
    int scalerHeight = 0;
    // The frame's format before plainFormat, so YUVJ420P and YUV420P count as different although
    // both are scaled as YUV420P.
    int scalerFormat = -1;
    PicturePool pool;

    bool convert(BgraPicture& picture, std::string& error);
};

CameraInput::CameraInput(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

CameraInput::~CameraInput() = default;

int CameraInput::width() const
{
    return impl_->width;
}
int CameraInput::height() const
{
    return impl_->height;
}

std::unique_ptr<CameraInput> CameraInput::open(const Request& request, std::string& error)
{
    if (std::string failure = registerDevices(); !failure.empty()) {
        error = std::move(failure);
        return nullptr;
    }

    const AVInputFormat* format = av_find_input_format(request.format.c_str());
    if (!format) {
        error = "no input format " + request.format;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();

    AVDictionary* rawOptions = nullptr;
    for (const auto& [key, value] : request.options)
        av_dict_set(&rawOptions, key.c_str(), value.c_str(), 0);
    std::unique_ptr<AVDictionary, DictionaryFreer> options(rawOptions);

    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        error = errorText(AVERROR(ENOMEM));
        return nullptr;
    }
    // Reads answer EAGAIN instead of waiting for the device.
    context->flags |= AVFMT_FLAG_NONBLOCK;
    // avformat_open_input frees the dictionary it is given and leaves one with the unused options
    // in its place. The owner therefore lets go before the call and takes the new pointer after
    // it; holding on to the old one would free it twice.
    rawOptions = options.release();
    int rc = avformat_open_input(&context, request.url.c_str(), format, &rawOptions);
    options.reset(rawOptions);
    if (rc < 0) {
        error = errorText(rc); // avformat_open_input frees the context on failure
        return nullptr;
    }
    impl->input.reset(context);

    rc = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (rc < 0) {
        error = "no video stream";
        return nullptr;
    }
    impl->streamIndex = rc;
    const AVCodecParameters* parameters = context->streams[rc]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
        return nullptr;
    }
    impl->decoder.reset(avcodec_alloc_context3(codec));
    if (!impl->decoder) {
        error = errorText(AVERROR(ENOMEM));
        return nullptr;
    }
    if ((rc = avcodec_parameters_to_context(impl->decoder.get(), parameters)) < 0
        || (rc = avcodec_open2(impl->decoder.get(), codec, nullptr)) < 0) {
        error = errorText(rc);
        return nullptr;
    }
    impl->width = parameters->width;
    impl->height = parameters->height;
    return std::unique_ptr<CameraInput>(new CameraInput(std::move(impl)));
}

std::unique_ptr<CameraInput> CameraInput::openDevice(
    const std::string& path, bool preferredSize, std::string& error)
{
    std::vector<Request> attempts;
    if (preferredSize) {
        attempts.push_back(
            { "video4linux2", path, { { "video_size", "1280x720" }, { "input_format", "mjpeg" } } });
        attempts.push_back({ "video4linux2", path, { { "video_size", "1280x720" } } });
    } else {
        attempts.push_back({ "video4linux2", path, {} });
    }
    // Each failed open overwrites error, and a later success does not clear it: when MJPEG is
    // refused but the second attempt works, error still holds the first reason. Only the returned
    // pointer tells success.
    for (const auto& attempt : attempts) {
        if (auto input = open(attempt, error))
            return input;
    }
    return nullptr;
}

CameraInput::Read CameraInput::read(BgraPicture& picture, std::string& error)
{
    Impl& d = *impl_;
    // A decoder may hold a picture from an earlier packet.
    int rc = avcodec_receive_frame(d.decoder.get(), d.frame.get());
    if (rc == 0)
        return d.convert(picture, error) ? Read::Picture : Read::Skipped;

    rc = av_read_frame(d.input.get(), d.packet.get());
    if (rc == AVERROR(EAGAIN))
        return Read::Again;
    if (rc == AVERROR_EOF)
        return Read::End;
    if (rc < 0) {
        error = errorText(rc);
        return Read::Failed;
    }
    // The packet is released before any of the returns below, as the next read fills the same one.
    // A packet of another stream is dropped and answered with Again, so Again can also come while
    // the source has more waiting.
    const bool ours = d.packet->stream_index == d.streamIndex;
    rc = ours ? avcodec_send_packet(d.decoder.get(), d.packet.get()) : 0;
    av_packet_unref(d.packet.get());
    if (!ours)
        return Read::Again;
    if (rc < 0 && rc != AVERROR(EAGAIN)) {
        // A damaged picture from the device is skipped; the next one may be whole.
        error = errorText(rc);
        return rc == AVERROR_INVALIDDATA ? Read::Skipped : Read::Failed;
    }
    rc = avcodec_receive_frame(d.decoder.get(), d.frame.get());
    if (rc == AVERROR(EAGAIN))
        return Read::Again;
    if (rc < 0) {
        error = errorText(rc);
        return rc == AVERROR_INVALIDDATA ? Read::Skipped : Read::Failed;
    }
    return d.convert(picture, error) ? Read::Picture : Read::Skipped;
}

bool CameraInput::Impl::convert(BgraPicture& picture, std::string& error)
{
    AVFrame* f = frame.get();
    const int w = f->width;
    const int h = f->height;
    if (w <= 0 || h <= 0) {
        av_frame_unref(f);
        error = "picture without a size";
        return false;
    }
    bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = plainFormat(static_cast<AVPixelFormat>(f->format), fullRange);
    if (!scaler || scalerWidth != w || scalerHeight != h || scalerFormat != f->format) {
        scaler.reset(
            sws_getContext(w, h, source, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler) {
            av_frame_unref(f);
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format));
            error = std::string("cannot convert pictures of format ") + (name ? name : "unknown");
            return false;
        }
        // The plain format no longer says which range it has, so it is set here: 1 reads luma as 0
        // to 255, 0 as 16 to 235. The output is full range, and the last three values leave
        // brightness, contrast and saturation as they are.
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(
            scaler.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        scalerWidth = w;
        scalerHeight = h;
        scalerFormat = f->format;
    }

    // Rows are padded to a multiple of 64 bytes: a width of 1270 needs 5080 bytes and gets 5120,
    // while 1280 needs exactly 5120. Whoever reads the picture must step by stride, not by width *
    // 4.
    const int stride = FFALIGN(w * 4, 64);
    auto bytes = pool.take(static_cast<std::size_t>(stride) * h);
    std::uint8_t* planes[4] = { bytes->data(), nullptr, nullptr, nullptr };
    const int strides[4] = { stride, 0, 0, 0 };
    const int rows = sws_scale(scaler.get(), f->data, f->linesize, 0, h, planes, strides);
    av_frame_unref(f);
    if (rows != h) {
        error = "picture conversion failed";
        return false;
    }
    picture.width = w;
    picture.height = h;
    picture.stride = stride;
    // The pointer is taken before bytes is moved from. Assigning owner also lets go of the buffer
    // the picture held before, so a caller that reuses one BgraPicture and keeps no copies
    // alternates between two buffers.
    picture.data = bytes->data();
    picture.owner = std::move(bytes);
    return true;
}

} // namespace bastovin::v4l2

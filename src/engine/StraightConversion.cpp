#include "engine/StraightConversion.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bastovin {

namespace {

int evenDown(double v)
{
    return std::max(2, static_cast<int>(v) & ~1);
}

// Fills the rows [y0, y1) and columns [x0, x1) of a YUV 4:2:0 frame with black (x, y even).
void fillBlack(AVFrame* f, int x0, int y0, int x1, int y1)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    for (int y = y0; y < y1; ++y)
        std::memset(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0] + x0, 16, x1 - x0);
    for (int p = 1; p < 3; ++p)
        for (int y = y0 / 2; y < (y1 + 1) / 2; ++y)
            std::memset(f->data[p] + static_cast<std::ptrdiff_t>(y) * f->linesize[p] + x0 / 2, 128,
                (x1 + 1) / 2 - x0 / 2);
}

// The captured pixels as a frame the scaler can reference without copying them: the frame's
// buffer keeps the capture's owner alive.
media::FramePtr wrap(const VideoFrame& src)
{
    auto frame = media::makeFrame();
    auto* owner = new std::shared_ptr<const void>(src.owner);
    frame->buf[0] = av_buffer_create(
        const_cast<std::uint8_t*>(src.data), static_cast<size_t>(src.stride) * src.height,
        [](void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<const void>*>(opaque); }, owner,
        AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) {
        delete owner;
        return nullptr;
    }
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = src.width;
    frame->height = src.height;
    frame->data[0] = const_cast<std::uint8_t*>(src.data);
    frame->linesize[0] = src.stride;
    return frame;
}

// A view of the rectangle (x, y, w, h) of a canvas frame (x, y even).
media::FramePtr region(AVFrame* canvas, int x, int y, int w, int h)
{
    auto view = media::makeFrame();
    view->buf[0] = av_buffer_ref(canvas->buf[0]);
    if (!view->buf[0])
        return nullptr;
    view->format = canvas->format;
    view->width = w;
    view->height = h;
    view->data[0] = canvas->data[0] + static_cast<std::ptrdiff_t>(y) * canvas->linesize[0] + x;
    for (int p = 1; p < 3; ++p)
        view->data[p] = canvas->data[p] + static_cast<std::ptrdiff_t>(y / 2) * canvas->linesize[p] + x / 2;
    for (int p = 0; p < 3; ++p)
        view->linesize[p] = canvas->linesize[p];
    view->color_primaries = AVCOL_PRI_BT709;
    view->color_trc = AVCOL_TRC_BT709;
    view->colorspace = AVCOL_SPC_BT709;
    view->color_range = AVCOL_RANGE_MPEG;
    return view;
}

} // namespace

StraightConversion::StraightConversion(const WriterConfiguration&)
{
}

void StraightConversion::setCamera(VideoFrame frame)
{
    camera_ = std::move(frame);
}

void StraightConversion::render(const VideoFrame& src, AVFrame* dst, double)
{
    const int cw = dst->width;
    const int ch = dst->height;
    if (!src.isValid() || cw < 2 || ch < 2 || !dst->buf[0])
        return;
    const double s = std::min(double(cw) / src.width, double(ch) / src.height);
    const int w = std::min(cw & ~1, evenDown(std::lround(src.width * s)));
    const int h = std::min(ch & ~1, evenDown(std::lround(src.height * s)));
    const int x = ((cw - w) / 2) & ~1;
    const int y = ((ch - h) / 2) & ~1;

    const Geometry geometry { src.width, src.height, w, h };
    if (!sws_ || geometry != geometry_) {
        sws_.reset(sws_alloc_context());
        if (!sws_)
            return;
        SwsContext* c = sws_.get();
        av_opt_set_int(c, "srcw", src.width, 0);
        av_opt_set_int(c, "srch", src.height, 0);
        av_opt_set_int(c, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(c, "dstw", w, 0);
        av_opt_set_int(c, "dsth", h, 0);
        av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(c, "sws_flags", SWS_BICUBIC, 0);
        av_opt_set_int(c, "threads", 0, 0); // in slices, on as many threads as there are cores
        if (sws_init_context(c, nullptr, nullptr) < 0) {
            sws_.reset();
            return;
        }
        // RGB in full range, out as BT.709 limited range (the library's default is BT.601).
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(c, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        geometry_ = geometry;
    }

    auto in = wrap(src);
    auto out = region(dst, x, y, w, h);
    if (!in || !out)
        return;
    sws_scale_frame(sws_.get(), out.get(), in.get());

    fillBlack(dst, 0, 0, cw, y);
    fillBlack(dst, 0, y + h, cw, ch);
    fillBlack(dst, 0, y, x, y + h);
    fillBlack(dst, x + w, y, cw, y + h);
}

} // namespace bastovin

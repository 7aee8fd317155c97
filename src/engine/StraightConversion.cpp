#include "engine/StraightConversion.h"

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
    if (!src.isValid() || cw < 2 || ch < 2)
        return;
    const double s = std::min(double(cw) / src.width, double(ch) / src.height);
    const int w = std::min(cw & ~1, evenDown(std::lround(src.width * s)));
    const int h = std::min(ch & ~1, evenDown(std::lround(src.height * s)));
    const int x = ((cw - w) / 2) & ~1;
    const int y = ((ch - h) / 2) & ~1;

    const Geometry geometry { src.width, src.height, w, h };
    if (!sws_ || geometry != geometry_) {
        sws_.reset(sws_getContext(src.width, src.height, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P,
            SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!sws_)
            return;
        // RGB in full range, out as BT.709 limited range (the library's default is BT.601).
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(sws_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        geometry_ = geometry;
    }

    const std::uint8_t* in[4] = { src.data, nullptr, nullptr, nullptr };
    const int inStride[4] = { src.stride, 0, 0, 0 };
    std::uint8_t* out[4] = {
        dst->data[0] + static_cast<std::ptrdiff_t>(y) * dst->linesize[0] + x,
        dst->data[1] + static_cast<std::ptrdiff_t>(y / 2) * dst->linesize[1] + x / 2,
        dst->data[2] + static_cast<std::ptrdiff_t>(y / 2) * dst->linesize[2] + x / 2,
        nullptr,
    };
    sws_scale(sws_.get(), in, inStride, 0, src.height, out, dst->linesize);

    fillBlack(dst, 0, 0, cw, y);
    fillBlack(dst, 0, y + h, cw, ch);
    fillBlack(dst, 0, y, x, y + h);
    fillBlack(dst, x + w, y, cw, y + h);
}

} // namespace bastovin

#include "platform/media/Scaler.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace bastovin::media {

Colours coloursOf(const AVFrame& frame)
{
    Colours colours;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    colours.fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P
        || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    if (frame.colorspace != AVCOL_SPC_UNSPECIFIED && frame.colorspace != AVCOL_SPC_RESERVED)
        colours.matrix = frame.colorspace;
    else
        colours.matrix = frame.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    return colours;
}

SwsPtr makeScaler(int fromWidth, int fromHeight, AVPixelFormat from, Colours fromColours, int toWidth,
    int toHeight, AVPixelFormat to, Colours toColours, int flags, int threads)
{
    SwsPtr c(sws_alloc_context());
    if (!c)
        return nullptr;
    av_opt_set_int(c.get(), "srcw", fromWidth, 0);
    av_opt_set_int(c.get(), "srch", fromHeight, 0);
    av_opt_set_int(c.get(), "src_format", from, 0);
    av_opt_set_int(c.get(), "dstw", toWidth, 0);
    av_opt_set_int(c.get(), "dsth", toHeight, 0);
    av_opt_set_int(c.get(), "dst_format", to, 0);
    av_opt_set_int(c.get(), "sws_flags", flags, 0);
    av_opt_set_int(c.get(), "threads", threads, 0);
    if (sws_init_context(c.get(), nullptr, nullptr) < 0)
        return nullptr;
    sws_setColorspaceDetails(c.get(), sws_getCoefficients(fromColours.matrix), fromColours.fullRange ? 1 : 0,
        sws_getCoefficients(toColours.matrix), toColours.fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    return c;
}

SwsPtr makeBgrxToYuvScaler(
    int fromWidth, int fromHeight, int toWidth, int toHeight, AVPixelFormat to, int flags, int threads)
{
    return makeScaler(fromWidth, fromHeight, AV_PIX_FMT_BGR0, { AVCOL_SPC_BT709, true }, toWidth, toHeight,
        to, { AVCOL_SPC_BT709, false }, flags, threads);
}

} // namespace bastovin::media

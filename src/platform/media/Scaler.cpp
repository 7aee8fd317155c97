/*
 * Works out what a decoded picture's numbers mean and builds libswscale contexts with size, format
 * and colours all set explicitly. Failure comes back as a null pointer and never as an exception
 * from here, so a caller has to test the result.
 */
#include "platform/media/Scaler.h"

#include <cstdint>
#include <utility>

extern "C" {
#include <libavutil/opt.h>
}

namespace bastovin::media {

Colours coloursOf(const AVFrame& frame)
{
    Colours colours;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // The YUVJ formats imply full range by themselves, so they count even when the frame's range
    // field is unset.
    colours.fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P
        || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    // A 1280x720 picture without a matrix gets BT.709, a 720x576 one BT.470BG.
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
    // An option libswscale does not take would leave its default in place: a scaler of
    // another size or format than asked for.
    const std::pair<const char*, int64_t> options[] = {
        { "srcw", fromWidth },
        { "srch", fromHeight },
        { "src_format", from },
        { "dstw", toWidth },
        { "dsth", toHeight },
        { "dst_format", to },
        { "sws_flags", flags },
        { "threads", threads },
    };
    for (const auto& [name, value] : options)
        if (av_opt_set_int(c.get(), name, value, 0) < 0)
            return nullptr;
    // Initialising builds the scaler from the options, so all of them must be in place by now.
    if (sws_init_context(c.get(), nullptr, nullptr) < 0)
        return nullptr;
    // Brightness 0, with contrast and saturation at 1 << 16 (1.0 in 16.16 fixed point), leaves the
    // picture's levels alone.
    if (sws_setColorspaceDetails(c.get(), sws_getCoefficients(fromColours.matrix), fromColours.fullRange ? 1 : 0,
            sws_getCoefficients(toColours.matrix), toColours.fullRange ? 1 : 0, 0, 1 << 16, 1 << 16)
        < 0)
        return nullptr;
    return c;
}

SwsPtr makeBgrxToYuvScaler(
    int fromWidth, int fromHeight, int toWidth, int toHeight, AVPixelFormat to, int flags, int threads)
{
    return makeScaler(fromWidth, fromHeight, AV_PIX_FMT_BGR0, { AVCOL_SPC_BT709, true }, toWidth, toHeight,
        to, { AVCOL_SPC_BT709, false }, flags, threads);
}

} // namespace bastovin::media

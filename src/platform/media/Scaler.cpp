#include "platform/media/Scaler.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace bastovin::media {

SwsPtr makeBgrxToYuvScaler(
    int fromWidth, int fromHeight, int toWidth, int toHeight, AVPixelFormat to, int flags, int threads)
{
    SwsPtr c(sws_alloc_context());
    if (!c)
        return nullptr;
    av_opt_set_int(c.get(), "srcw", fromWidth, 0);
    av_opt_set_int(c.get(), "srch", fromHeight, 0);
    av_opt_set_int(c.get(), "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(c.get(), "dstw", toWidth, 0);
    av_opt_set_int(c.get(), "dsth", toHeight, 0);
    av_opt_set_int(c.get(), "dst_format", to, 0);
    av_opt_set_int(c.get(), "sws_flags", flags, 0);
    av_opt_set_int(c.get(), "threads", threads, 0);
    if (sws_init_context(c.get(), nullptr, nullptr) < 0)
        return nullptr;
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(c.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return c;
}

} // namespace bastovin::media

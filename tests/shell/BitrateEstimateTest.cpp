// The Settings page's estimate line over the quality, frame rate, bitrate and codec.
#include "shell/BitrateEstimate.h"

#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

// The rows fit one calculation. Bits grow with pixels times frame rate, so 1440p has 16/9 the
// pixels of 1080p and 6.2 becomes 11.1, while 60 fps turns 6.2 into 12.4. The cap comes after the
// HEVC reduction to about 65%: 4K high at 60 fps is about 99.5 before limits, cut to 80.0 for
// H.264, but 64.7 for HEVC.
TEST(BitrateEstimate, NominalSizesRatesAndBounds)
{
    struct Case {
        QualityPreset quality;
        int fps;
        BitratePreset preset;
        VideoCodec codec;
        double custom;
        const char* text;
    };
    using Q = QualityPreset;
    using B = BitratePreset;
    using C = VideoCodec;
    // The custom value of 8 has no effect unless the preset is custom. Custom values are held
    // between 0.5 and 200, so 0.3 gives 0.5 and 1000 gives 200.
    const Case cases[] = {
        { Q::p1080, 30, B::medium, C::h264, 8, "\u2248 6.2 Mbps at 1080p, 30 fps" },
        { Q::p1080, 30, B::medium, C::hevc, 8, "\u2248 4.0 Mbps at 1080p, 30 fps" },
        { Q::p720, 30, B::low, C::h264, 8, "\u2248 1.5 Mbps at 720p, 30 fps" }, // the floor
        { Q::p2160, 60, B::high, C::h264, 8, "\u2248 80.0 Mbps at 4K (2160p), 60 fps" }, // the cap
        { Q::p2160, 60, B::high, C::hevc, 8, "\u2248 64.7 Mbps at 4K (2160p), 60 fps" },
        { Q::native, 60, B::medium, C::h264, 8, "\u2248 12.4 Mbps at 1080p-equivalent, 60 fps" },
        { Q::p1440, 30, B::medium, C::h264, 8, "\u2248 11.1 Mbps at 1440p, 30 fps" },
        { Q::p1080, 30, B::custom, C::h264, 0.3, "\u2248 0.5 Mbps at 1080p, 30 fps" },
        { Q::p1080, 30, B::custom, C::h264, 0.5, "\u2248 0.5 Mbps at 1080p, 30 fps" },
        { Q::p1080, 30, B::custom, C::h264, 250, "\u2248 200.0 Mbps at 1080p, 30 fps" },
        { Q::p1080, 30, B::custom, C::h264, 1000, "\u2248 200.0 Mbps at 1080p, 30 fps" },
        { Q::p1080, 30, B::custom, C::hevc, 7.5, "\u2248 7.5 Mbps at 1080p, 30 fps" }, // no HEVC reduction
    };
    for (const Case& c : cases) {
        RecordingOptions options;
        options.quality = c.quality;
        options.fps = c.fps;
        options.bitratePreset = c.preset;
        options.codec = c.codec;
        options.customMbps = c.custom;
        EXPECT_EQ(bitrateEstimateText(options), QString::fromUtf8(c.text));
    }
}

TEST(BitrateEstimate, AlwaysWithAPoint)
{
    // A default-constructed QLocale copies the current default, which is put back at the end so
    // later tests are not affected. German writes 6,2, so a locale-aware number format would fail
    // here.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(bitrateEstimateText(RecordingOptions {}), QStringLiteral("\u2248 6.2 Mbps at 1080p, 30 fps"));
    QLocale::setDefault(previous);
}

} // namespace
} // namespace bastovin::shell

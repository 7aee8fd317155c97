/*
 * Checks how stored settings become recording options, and how those options give an output size
 * and a bitrate. The fixture registers the defaults in a store backed by a temporary file; its
 * tests write raw values there, call RecordingOptions::load and judge the result. A table of keys,
 * types and defaults written by hand is held against the registered table and against what an
 * empty store reads. The size and bitrate tests need no store: they pass values straight in,
 * including NaN, which a store refuses to hold.
 */
#include "model/RecordingOptions.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

namespace {

class RecordingOptionsTest : public ::testing::Test {
protected:
    // Without the registered defaults a key that was never stored would have nothing to fall back
    // on, so this runs before each test body.
    void SetUp() override { RecordingOptions::registerDefaults(store); }
    QTemporaryDir dir;
    // Must stay below dir: its path is built from dir, and members are destroyed in reverse order,
    // so the store can still write its file on the way out before the folder is deleted.
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
};

// Every registered key with its type and default, written out here rather than read from the
// table: the names are what users' settings files hold, and a renamed key or a changed default
// silently changes a setting.
struct WrittenSetting {
    // Handed to EXPECT_STREQ and to QLatin1StringView, so it has to be a null-terminated Latin-1
    // name.
    const char* key;
    SettingType type;
    QJsonValue value;
};

// The order of the rows counts as well, because the table test compares row by row with the
// registered settings. A new setting needs its row here at the same position.
const std::vector<WrittenSetting>& writtenDefaults()
{
    using T = SettingType;
    static const std::vector<WrittenSetting> written {
        { "windowCategory", T::text, QStringLiteral("browsers") },
        { "customCropEnabled", T::boolean, false },
        { "cropX", T::number, 0.0 },
        { "cropY", T::number, 0.0 },
        { "cropW", T::number, 1.0 },
        { "cropH", T::number, 1.0 },
        { "styleEnabled", T::boolean, false },
        { "styleBackground", T::text, QStringLiteral("midnight") },
        { "styleColorA", T::text, QStringLiteral("#5B5BF0") },
        { "styleColorB", T::text, QStringLiteral("#B14AED") },
        { "stylePadding", T::number, 8.0 },
        { "styleRadius", T::number, 14.0 },
        { "styleShadow", T::number, 0.6 },
        { "styleBorder", T::number, 0.0 },
        { "styleBorderColor", T::text, QStringLiteral("#FFFFFF") },
        { "styleTitleBar", T::text, QStringLiteral("none") },
        { "hideToolbar", T::boolean, false },
        { "cropTopPoints", T::number, 88.0 },
        { "qualityPreset", T::text, QStringLiteral("p1080") },
        { "frameRate", T::integer, 30 },
        { "bitratePreset", T::text, QStringLiteral("medium") },
        { "customBitrateMbps", T::number, 8.0 },
        { "videoCodec", T::text, QStringLiteral("h264") },
        { "audioMode", T::text, QStringLiteral("none") },
        { "micEnabled", T::boolean, false },
        { "micDeviceID", T::text, QStringLiteral("") },
        { "countdownEnabled", T::boolean, true },
        { "hideCursor", T::boolean, false },
        { "hotKeyEnabled", T::boolean, true },
        { "hotKeyChoice", T::text, QStringLiteral("ctrlOptR") },
        { "showMenuBarItem", T::boolean, true },
        { "styleImageVersion", T::integer, 0 },
        { "showClicks", T::boolean, false },
        { "highlightCursor", T::boolean, false },
        { "showKeystrokes", T::boolean, false },
        { "webcamEnabled", T::boolean, false },
        { "webcamDeviceID", T::text, QStringLiteral("") },
        { "webcamSize", T::text, QStringLiteral("medium") },
        { "webcamCorner", T::text, QStringLiteral("bottomRight") },
        { "webcamMirror", T::boolean, true },
        { "copyToClipboard", T::boolean, false },
        { "notifyOnFinish", T::boolean, true },
        { "switchToSpace", T::boolean, true },
        { "quickHotKeyEnabled", T::boolean, true },
        { "quickHotKey", T::text, QStringLiteral("ctrlOptSpace") },
        { "floatingControls", T::boolean, true },
    };
    return written;
}

} // namespace

TEST(SettingsKeys, TheRegisteredTable)
{
    const auto& expected = writtenDefaults();
    const auto& table = registeredSettings();
    // The loop indexes both tables with one counter, so a difference in length has to end the test
    // before expected is read past its end.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [key, type, value] = expected[i];
        EXPECT_STREQ(table[i].key.data(), key);
        EXPECT_EQ(table[i].type, type) << key;
        EXPECT_EQ(table[i].defaultValue, value) << key;
    }
}

TEST_F(RecordingOptionsTest, AnEmptyStoreReadsEveryDefault)
{
    const RecordingOptions o = RecordingOptions::load(store);
    // Ties two sources of defaults together: the registered ones that load reads and the member
    // initialisers of a default-built RecordingOptions. Changing one without the other fails here.
    EXPECT_EQ(o, RecordingOptions {});
    EXPECT_EQ(o.quality, QualityPreset::p1080);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.bitratePreset, BitratePreset::medium);
    EXPECT_EQ(o.customMbps, 8.0);
    EXPECT_EQ(o.codec, VideoCodec::h264);
    EXPECT_EQ(o.audioMode, AudioMode::none);
    EXPECT_TRUE(o.countdown);
    EXPECT_FALSE(o.hideCursor);
    EXPECT_EQ(o.webcamSize, WebcamSize::medium);
    EXPECT_EQ(o.webcamCorner, WebcamCorner::bottomRight);
    EXPECT_TRUE(o.webcamMirror);
    EXPECT_FALSE(o.customCrop);
    // The stored default of cropTopPoints is 88, yet the cut is 0 because hideToolbar is off by
    // default.
    EXPECT_EQ(o.cropTop, 0);
    EXPECT_EQ(o.style, FrameStyle {});
    EXPECT_EQ(o.style.colorA, QStringLiteral("#5B5BF0"));
    // Every key reads the default written out above, whatever reads it.
    for (const WrittenSetting& setting : writtenDefaults())
        EXPECT_EQ(store.value(QLatin1StringView(setting.key)), setting.value) << setting.key;
}

TEST_F(RecordingOptionsTest, StoredValuesAndTheirFallbacks)
{
    // One raw value for one key, with a predicate instead of an expected value because the
    // affected fields have different types.
    struct Case {
        QLatin1StringView key;
        QJsonValue stored;
        std::function<bool(const RecordingOptions&)> check;
    };
    // Two kinds of fallback meet here. A choice that matches no case exactly takes the default: 45
    // frames per second gives 30, and "HEVC" gives h264 because case matters. A style number
    // outside its range is moved to the nearest limit instead: padding -5 becomes 0 and shadow 7
    // becomes 1.
    const std::vector<Case> cases {
        { keys::frameRate, 60, [](auto& o) { return o.fps == 60; } },
        { keys::frameRate, 45, [](auto& o) { return o.fps == 30; } },
        { keys::frameRate, 120, [](auto& o) { return o.fps == 30; } },
        { keys::videoCodec, QStringLiteral("hevc"), [](auto& o) { return o.codec == VideoCodec::hevc; } },
        { keys::videoCodec, QStringLiteral("HEVC"), [](auto& o) { return o.codec == VideoCodec::h264; } },
        { keys::webcamSize, QStringLiteral("Large"),
            [](auto& o) { return o.webcamSize == WebcamSize::medium; } },
        { keys::webcamSize, QStringLiteral("small"),
            [](auto& o) { return o.webcamSize == WebcamSize::small; } },
        { keys::audioMode, QStringLiteral("App"), [](auto& o) { return o.audioMode == AudioMode::none; } },
        { keys::audioMode, QStringLiteral("system"),
            [](auto& o) { return o.audioMode == AudioMode::system; } },
        { keys::qualityPreset, QStringLiteral("4k"),
            [](auto& o) { return o.quality == QualityPreset::p1080; } },
        { keys::qualityPreset, QStringLiteral("native"),
            [](auto& o) { return o.quality == QualityPreset::native; } },
        { keys::bitratePreset, QStringLiteral("custom"),
            [](auto& o) { return o.bitratePreset == BitratePreset::custom; } },
        { keys::webcamCorner, QStringLiteral("topleft"),
            [](auto& o) { return o.webcamCorner == WebcamCorner::bottomRight; } },
        { keys::customBitrateMbps, 900.0, [](auto& o) { return o.customMbps == 900.0; } }, // not clamped here
        { keys::cropTopPoints, 120.0, [](auto& o) { return o.cropTop == 0; } }, // the toolbar cut is off
        { keys::micDeviceID, QJsonValue(), [](auto& o) { return o.micDeviceID.isEmpty(); } }, // null: default
        { keys::stylePadding, -5.0, [](auto& o) { return o.style.paddingPercent == 0; } },
        { keys::styleShadow, 7.0, [](auto& o) { return o.style.shadow == 1; } },
        { keys::styleRadius, 1e9,
            [](auto& o) { return o.style.cornerRadius == FrameStyle::maxCornerRadius; } },
    };
    for (const Case& c : cases) {
        // The store accepts values that are no valid choice, and null too; the fallback happens on
        // reading, in load.
        ASSERT_TRUE(store.set(c.key, c.stored));
        EXPECT_TRUE(c.check(RecordingOptions::load(store)))
            << c.key.data() << " " << c.stored.toVariant().toString().toStdString();
        // Puts the key back to its default so that the next case differs from the defaults in one
        // key only.
        store.remove(c.key);
    }
    // The same 120 points that were ignored in the table above count once this flag is on; load
    // needs both keys.
    store.set(keys::hideToolbar, true);
    store.set(keys::cropTopPoints, 120.0);
    EXPECT_EQ(RecordingOptions::load(store).cropTop, 120.0);
}

// Crop rectangles are fractions of the window. The order of steps matters: a rectangle is first
// cut to the 0 to 1 square and only then measured, and its width must be more than 0.02. Starting
// at 0.5 with width 0.8 it would end at 1.3, so 0.5 is left and it is kept; starting at 0.99 with
// width 0.021 only 0.01 is left and it is dropped, although 0.021 alone would pass.
TEST_F(RecordingOptionsTest, CustomCropIsJudgedAfterClippingToTheWindow)
{
    struct Case {
        RectD stored;
        std::optional<RectD> expected;
    };
    const Case cases[] = {
        { { 0.5, 0.5, 0.8, 0.8 }, RectD { 0.5, 0.5, 0.5, 0.5 } },
        { { 0.1, 0.1, 0.02, 0.5 }, std::nullopt }, // exactly 0.02 wide
        { { 0.1, 0.1, 0.021, 0.5 }, RectD { 0.1, 0.1, 0.021, 0.5 } },
        { { 0.99, 0, 0.021, 1 }, std::nullopt }, // a sliver of 0.01 once clipped
        { { 3, 3, 0.5, 0.5 }, std::nullopt }, // wholly outside
    };
    store.set(keys::customCropEnabled, true);
    for (const Case& c : cases) {
        store.set(keys::cropX, c.stored.x);
        store.set(keys::cropY, c.stored.y);
        store.set(keys::cropW, c.stored.w);
        store.set(keys::cropH, c.stored.h);
        const auto crop = RecordingOptions::load(store).customCrop;
        // Stops before the comparisons below, which read through expected and would be undefined
        // if only crop held a value.
        ASSERT_EQ(crop.has_value(), c.expected.has_value()) << c.stored.x << "," << c.stored.w;
        if (crop) {
            // Compared with a tolerance of a few units in the last place, since clipping may add
            // and subtract fractions such as 0.1 and 0.021 that binary doubles cannot hold
            // exactly.
            EXPECT_DOUBLE_EQ(crop->x, c.expected->x);
            EXPECT_DOUBLE_EQ(crop->y, c.expected->y);
            EXPECT_DOUBLE_EQ(crop->w, c.expected->w);
            EXPECT_DOUBLE_EQ(crop->h, c.expected->h);
        }
    }
    store.set(keys::customCropEnabled, false);
    EXPECT_FALSE(RecordingOptions::load(store).customCrop);
}

// The presets fix the shorter side and scale the other by the same factor, then round down to an
// even number: 1080 × 1920 at p1080 scales by 0.5625, and 607.5 becomes 606. Native keeps the size
// unless a limit applies.
TEST(RecordingOptions, OutputSize)
{
    using Q = QualityPreset;
    struct Case {
        Q quality;
        bool hevc;
        double w, h;
        double ow, oh;
    };
    // For native H.264 the longer side stops at 4096, so 10000 × 1000 scales by 0.4096 and 409.6
    // becomes 408; HEVC stops at 8192, giving 819.2 and then 818. The square of 6000 is held back
    // by its area instead and ends at 3072 × 3072, or 9,437,184 pixels. Zero, NaN and sizes that
    // would round down to nothing give 2 × 2.
    const Case cases[] = {
        { Q::p1080, false, 2880, 1800, 1728, 1080 },
        { Q::p720, false, 640, 480, 960, 720 }, // enlarged
        { Q::native, false, 1001, 777, 1000, 776 },
        { Q::native, false, 10000, 1000, 4096, 408 },
        { Q::native, true, 10000, 1000, 8192, 818 },
        { Q::native, false, 6000, 6000, 3072, 3072 }, // area limit
        { Q::native, false, 1, 1, 2, 2 },
        { Q::p1080, false, 1080, 1920, 606, 1080 }, // portrait
        { Q::p2160, false, 3840, 2160, 3840, 2160 },
        { Q::p2160, true, 1920, 1080, 3840, 2160 },
        { Q::native, false, 2000, 8000, 1024, 4096 }, // the height is the longer side
        // The filling side is exact, never two pixels short.
        { Q::p1080, false, 800, 1070, 806, 1080 },
        { Q::p720, false, 209, 156, 964, 720 },
        { Q::native, false, 7000, 4900, 3670, 2570 },
        { Q::native, false, 0, 500, 2, 2 },
        { Q::p1080, false, std::numeric_limits<double>::quiet_NaN(), 500, 2, 2 },
    };
    for (const Case& c : cases) {
        const SizeD size = RecordingOptions::outputSize(c.quality, c.hevc, c.w, c.h);
        EXPECT_EQ(size.w, c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(size.h, c.oh) << c.w << "x" << c.h;
    }
}

// The presets scale with pixels per second and are then clamped. Medium at 1728 × 1080 and 30
// frames is 55,987,200 pixels per second, times 0.1 gives 5,598,720 bits; HEVC takes 0.65 of that,
// 3,639,168. High uses 0.2, so 2160p at 60 frames would reach about 99.5 million and is cut to 80
// million.
TEST(RecordingOptions, VideoBitrate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        BitratePreset preset;
        double mbps;
        VideoCodec codec;
        int fps;
        double w, h;
        qint64 expected;
    };
    // Custom rates follow their own limits, 0.5 to 200 Mbit/s. Infinity gives the lower limit just
    // as NaN does, not the upper one, because it counts as no usable number.
    const Case cases[] = {
        { BitratePreset::medium, 8, VideoCodec::h264, 30, 1728, 1080, 5'598'720 },
        { BitratePreset::medium, 8, VideoCodec::hevc, 30, 1728, 1080, 3'639'168 },
        { BitratePreset::low, 8, VideoCodec::h264, 30, 640, 360, 1'500'000 },
        { BitratePreset::high, 8, VideoCodec::h264, 60, 3840, 2160, 80'000'000 },
        { BitratePreset::high, 8, VideoCodec::h264, 30, 1920, 1080, 12'441'600 },
        { BitratePreset::medium, 8, VideoCodec::h264, 30, nan, 1080, 1'500'000 },
        { BitratePreset::custom, 0.5, VideoCodec::h264, 30, 1920, 1080, 500'000 },
        { BitratePreset::custom, 0.6, VideoCodec::h264, 30, 1920, 1080, 600'000 },
        { BitratePreset::custom, 500, VideoCodec::hevc, 30, 1920, 1080, 200'000'000 },
        { BitratePreset::custom, 12, VideoCodec::hevc, 30, 1920, 1080, 12'000'000 }, // the codec is ignored
        { BitratePreset::custom, -3, VideoCodec::h264, 30, 1920, 1080, 500'000 },
        { BitratePreset::custom, nan, VideoCodec::h264, 30, 1920, 1080, 500'000 },
        { BitratePreset::custom, inf, VideoCodec::h264, 30, 1920, 1080, 500'000 },
    };
    for (const Case& c : cases) {
        RecordingOptions o;
        o.bitratePreset = c.preset;
        // Set on the struct directly. Loading leaves this field unclamped, so videoBitrate is
        // where a stored 900 would be brought down to 200 million.
        o.customMbps = c.mbps;
        o.codec = c.codec;
        o.fps = c.fps;
        EXPECT_EQ(o.videoBitrate(c.w, c.h), c.expected) << rawName(c.preset) << " " << c.mbps << " " << c.w;
    }
}

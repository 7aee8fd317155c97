/*
 * Tests the look of the frame around a recording as it passes through its two stored forms, the
 * settings and JSON, and the colours it yields. The two forms treat bad input differently. Loading
 * from the settings replaces an unusable value with a default and still gives a style, while
 * decoding JSON refuses the whole object if a field is missing or has the wrong type. sampleStyle
 * supplies the starting style for most tests.
 */
#include "model/FrameStyle.h"

#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

namespace {

class FrameStyleTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingOptions::registerDefaults(store); }
    QTemporaryDir dir;
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
};

// colorB has no leading # on purpose: the round trips must keep colour text as written and not
// tidy it.
FrameStyle sampleStyle()
{
    FrameStyle s;
    s.enabled = true;
    s.background = BackgroundPreset::custom;
    s.colorA = QStringLiteral("#112233");
    s.colorB = QStringLiteral("abcdef");
    s.paddingPercent = 12.5;
    s.cornerRadius = 20;
    s.shadow = 0.25;
    s.borderWidth = 2.5;
    s.borderColor = QStringLiteral("#000000");
    s.titleBar = TitleBarStyle::dark;
    s.imageVersion = 3;
    return s;
}

} // namespace

TEST_F(FrameStyleTest, SaveThenLoadKeepsThePictureVersion)
{
    // The style carries version 3 and the settings 7. Saving must leave the 7 alone, because that
    // number counts imported pictures and an older style would otherwise set it back. Loading then
    // takes the 7.
    store.set(keys::styleImageVersion, 7);
    sampleStyle().save(store);
    EXPECT_EQ(store.intValue(keys::styleImageVersion), 7);
    FrameStyle expected = sampleStyle();
    expected.imageVersion = 7;
    EXPECT_EQ(FrameStyle::load(store), expected);
}

TEST_F(FrameStyleTest, LoadFallsBackOnUnknownChoices)
{
    // Each value is unusable in its own way: an unknown name, a name with the wrong capital, and a
    // number where text belongs.
    store.set(keys::styleBackground, QStringLiteral("Sunset"));
    store.set(keys::styleTitleBar, QStringLiteral("Dark"));
    store.set(keys::styleColorA, 12);
    const FrameStyle s = FrameStyle::load(store);
    EXPECT_EQ(s.background, BackgroundPreset::midnight);
    EXPECT_EQ(s.titleBar, TitleBarStyle::none);
    EXPECT_EQ(s.colorA, QStringLiteral("#5B5BF0"));
}

TEST(FrameStyle, Gradients)
{
    FrameStyle s = sampleStyle();
    EXPECT_EQ(s.gradientHexes(),
        (QStringList { QStringLiteral("#112233"), QStringLiteral("abcdef") })); // custom: as they stand
    // Asked for by preset alone there is no style to take colours from, so custom has a fixed
    // pair.
    EXPECT_EQ(backgroundPresetColors(BackgroundPreset::custom),
        (QStringList { QStringLiteral("#5B5BF0"), QStringLiteral("#B14AED") }));
    // Text that is not a colour becomes white, so the gradient keeps its number of stops.
    s.colorB = QStringLiteral("nonsense");
    EXPECT_EQ(s.gradientColors().at(1), QColor(Qt::white));
    s.background = BackgroundPreset::midnight;
    EXPECT_EQ(s.gradientColors().size(), 3);
    s.background = BackgroundPreset::image;
    EXPECT_EQ(s.gradientHexes(), (QStringList { QStringLiteral("#1F1F23"), QStringLiteral("#3A3A42") }));
}

TEST(FrameStyle, JsonIsStrict)
{
    const QJsonObject full = sampleStyle().toJson();
    // One entry for each field sampleStyle sets. A new field changes this count and belongs in the
    // table of broken values too.
    EXPECT_EQ(full.size(), 11);
    EXPECT_EQ(FrameStyle::fromJson(full), sampleStyle());

    QJsonObject extra = full;
    extra.insert(QStringLiteral("future"), 1);
    EXPECT_EQ(FrameStyle::fromJson(extra), sampleStyle());

    // Each entry spoils one field of a complete object, and that alone must make the decode fail.
    // Undefined stands for a missing key, while a default QJsonValue is a null that is present.
    const std::vector<std::pair<const char*, QJsonValue>> broken {
        { "imageVersion", QJsonValue(QJsonValue::Undefined) }, // missing
        { "imageVersion", 2.5 },
        { "imageVersion", QStringLiteral("3") },
        { "background", QStringLiteral("Sunset") },
        { "titleBar", QStringLiteral("bold") },
        { "enabled", 1 },
        { "colorA", QJsonValue() },
        { "shadow", QStringLiteral("0.5") },
    };
    for (const auto& [key, value] : broken) {
        QJsonObject o = full;
        if (value.isUndefined())
            o.remove(QLatin1StringView(key));
        else
            o.insert(QLatin1StringView(key), value);
        EXPECT_EQ(FrameStyle::fromJson(o), std::nullopt) << key;
    }

    // Out-of-range numbers decode clamped; numbers that are not finite become defaults.
    QJsonObject wild = full;
    wild.insert(QStringLiteral("paddingPercent"), -4);
    wild.insert(QStringLiteral("borderWidth"), 100);
    const auto clamped = FrameStyle::fromJson(wild);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->paddingPercent, 0);
    EXPECT_EQ(clamped->borderWidth, FrameStyle::maxBorderWidth);
    // An object in memory can hold infinity, though JSON text cannot. It becomes the default of 8
    // and is not clamped to the upper bound as a large finite number would be.
    wild.insert(QStringLiteral("paddingPercent"), std::numeric_limits<double>::infinity());
    const auto huge = FrameStyle::fromJson(wild);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->paddingPercent, 8.0);
}

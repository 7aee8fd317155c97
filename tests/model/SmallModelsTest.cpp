#include "model/CaptureWindow.h"
#include "model/ChromeBundleIDs.h"
#include "model/RecordingChoices.h"

#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

TEST(CaptureWindow, EqualityIdentityAndSizeLabel)
{
    CaptureWindow a;
    a.id = 7;
    a.title = QStringLiteral("Docs");
    a.bundleID = QStringLiteral("chromium");
    a.frame = { 10, 20, 1440.7, 899.2 };
    a.isOnScreen = true;

    CaptureWindow moved = a;
    moved.frame.x += 1;
    CaptureWindow hidden = a;
    hidden.isOnScreen = false;
    hidden.appName = QStringLiteral("Other");

    EXPECT_NE(a, moved);
    EXPECT_EQ(qHash(a), qHash(moved));
    // Equal as values, yet a list holding the stale flag must still be replaced.
    EXPECT_EQ(a, hidden);
    EXPECT_FALSE(a.sameInEveryField(hidden));
    EXPECT_TRUE(a.sameInEveryField(a));

    EXPECT_EQ(a.sizeLabel(), QStringLiteral("1440 \u00D7 899"));
    CaptureWindow odd = a;
    odd.frame = { 0, 0, std::numeric_limits<double>::quiet_NaN(), 1e300 };
    EXPECT_EQ(odd.sizeLabel(), QStringLiteral("0 \u00D7 2147483647"));
}

TEST(Choices, RawValuesParseExactly)
{
    EXPECT_EQ(rawValue(QualityPreset::p1080), QStringLiteral("p1080"));
    EXPECT_EQ(fromRawValue<QualityPreset>(u"native"), QualityPreset::native);
    EXPECT_EQ(fromRawValue<WebcamCorner>(u"bottomRight"), WebcamCorner::bottomRight);
    EXPECT_EQ(fromRawValue<VideoCodec>(u"HEVC"), std::nullopt);
    EXPECT_EQ(fromRawValue<AudioMode>(u"App"), std::nullopt);
    EXPECT_EQ(fromRawValue<HotKeyChoice>(u""), std::nullopt);
    EXPECT_EQ(rawValue(FrameRateOption::fps60), 60);
    EXPECT_EQ(frameRateFromRaw(60), FrameRateOption::fps60);
    EXPECT_EQ(frameRateFromRaw(45), std::nullopt);
    // Every case's raw value parses back to it, in declaration order.
    const auto quick = allCases<QuickHotKeyChoice>();
    ASSERT_EQ(quick.size(), 4u);
    for (std::size_t i = 0; i < quick.size(); ++i) {
        EXPECT_EQ(fromRawValue<QuickHotKeyChoice>(rawValue(quick[i])), quick[i]);
        EXPECT_EQ(caseIndex(quick[i]), i);
    }
}

TEST(ChromeBundleIDs, ExactMembership)
{
    for (const char* id : { "com.google.Chrome", "com.google.Chrome.canary", "chromium",
             "google-chrome-unstable", "org.chromium.Chromium" })
        EXPECT_TRUE(isChromeBundleID(QString::fromLatin1(id))) << id;
    for (const char* id : { "com.google.chrome", "com.google.Chrome.app.xyz", "Chromium", "firefox-esr" })
        EXPECT_FALSE(isChromeBundleID(QString::fromLatin1(id))) << id;
}

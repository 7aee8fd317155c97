/*
 * Pins down the equality, hashing, parsing and clamping rules of small value types. The tests
 * build values in memory, change a field or feed in an edge value, and check whether the result
 * counts as the same, as different or as no value at all. They share no state, so they can run in
 * any order. The last two tests cover types whose headers are included further down.
 */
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
    // The two windows are unequal yet share a hash. That is allowed: only equal values must hash
    // alike, and the frame stays out of the hash.
    EXPECT_EQ(qHash(a), qHash(moved));
    // Equal as values, yet a list holding the stale flag must still be replaced.
    EXPECT_EQ(a, hidden);
    EXPECT_FALSE(a.sameInEveryField(hidden));
    EXPECT_TRUE(a.sameInEveryField(a));

    // Sizes are cut, not rounded: 1440.7 becomes 1440.
    EXPECT_EQ(a.sizeLabel(), QStringLiteral("1440 \u00D7 899"));
    CaptureWindow odd = a;
    // NaN turns into 0 and 1e300 stops at 2147483647, the largest 32-bit int. Converting either
    // directly to int is undefined behaviour.
    odd.frame = { 0, 0, std::numeric_limits<double>::quiet_NaN(), 1e300 };
    EXPECT_EQ(odd.sizeLabel(), QStringLiteral("0 \u00D7 2147483647"));
}

TEST(Choices, RawValuesParseExactly)
{
    EXPECT_EQ(rawValue(QualityPreset::p1080), QStringLiteral("p1080"));
    EXPECT_EQ(fromRawValue<QualityPreset>(u"native"), QualityPreset::native);
    EXPECT_EQ(fromRawValue<WebcamCorner>(u"bottomRight"), WebcamCorner::bottomRight);
    // Text that is not an exact raw value gives nothing, not a default or a near match.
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

#include "model/DiskSpace.h"
#include "model/Notice.h"
#include "model/PlayerItem.h"
#include "model/RecordingItem.h"

TEST(RecordingItem, EqualityLeavesOutTheDateAndThePixels)
{
    RecordingItem a { QStringLiteral("/v/Recording 1.mp4"), QDateTime::currentDateTime(), 100, std::nullopt,
        std::nullopt, false };
    RecordingItem b = a;
    b.date = a.date.addDays(-3);
    EXPECT_EQ(a, b);
    // Only the presence of a thumbnail counts: 4x4 against 8x8 is equal, an image against none is
    // not.
    a.thumbnail = QImage(4, 4, QImage::Format_RGB32);
    b.thumbnail = QImage(8, 8, QImage::Format_RGB32);
    EXPECT_EQ(a, b);
    b.thumbnail.reset();
    EXPECT_NE(a, b);
    b = a;
    b.duration = 2.5;
    EXPECT_NE(a, b);
    a.duration = 2.5;
    EXPECT_EQ(a, b);
    b.size = 101;
    EXPECT_NE(a, b);
    // The sizes are 100 and 101 here, so size takes no part in the hash.
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(SmallModels, NoticePlayerItemAndDiskSpace)
{
    const Notice first
        = Notice::make(Notice::Kind::warning, QStringLiteral("Title"), QStringLiteral("Message"));
    const Notice second
        = Notice::make(Notice::Kind::warning, QStringLiteral("Title"), QStringLiteral("Message"));
    // Each call to make gives a new id, so the same text shown twice is two notices.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);

    EXPECT_EQ(PlayerItem::forFile(QStringLiteral("/v/./a/../Recording.mp4")),
        PlayerItem::forFile(QStringLiteral("/v/Recording.mp4")));
    EXPECT_NE(PlayerItem::forFile(QStringLiteral("/v/Recording.mp4")),
        PlayerItem::forFile(QStringLiteral("/v/Recording 2.mp4")));

    // A first capacity of zero or none gives no result. Otherwise the second member is the larger
    // of the other two inputs, with a missing one counted as 0: 40 and 30 give 40, 40 and 70 give
    // 70. The third member stays at 40.
    EXPECT_EQ(DiskSpace::fromCapacities(0, 5, 5), std::nullopt);
    EXPECT_EQ(DiskSpace::fromCapacities(std::nullopt, 5, 5), std::nullopt);
    EXPECT_EQ(DiskSpace::fromCapacities(100, 40, std::nullopt), (DiskSpace { 100, 40, 40 }));
    EXPECT_EQ(DiskSpace::fromCapacities(100, 40, 30), (DiskSpace { 100, 40, 40 }));
    EXPECT_EQ(DiskSpace::fromCapacities(100, 40, 70), (DiskSpace { 100, 70, 40 }));
    EXPECT_EQ(DiskSpace::fromCapacities(100, std::nullopt, std::nullopt), (DiskSpace { 100, 0, 0 }));
}

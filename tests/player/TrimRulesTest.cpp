#include "player/TrimRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

TEST(TrimRules, FormatsTimesAsMinutesAndTenths)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        { 0, "0:00.0" },
        { 7, "0:07.0" },
        { 65.4, "1:05.4" },
        { 90, "1:30.0" },
        { 3725.5, "62:05.5" },
        { -3, "0:00.0" },
        { std::numeric_limits<double>::quiet_NaN(), "0:00.0" },
        // The tenth is rounded before the minutes are split off, so it carries.
        { 59.96, "1:00.0" },
        { 119.97, "2:00.0" },
        { 59.94, "0:59.9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim::formatTime(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(TrimRules, TheMinimumSelectionWinsOverTheBounds)
{
    // Set at playhead.
    EXPECT_DOUBLE_EQ(trim::startAtPlayhead(1.0, 5.0), 1.0);
    EXPECT_DOUBLE_EQ(trim::startAtPlayhead(4.9, 5.0), 4.7);
    EXPECT_DOUBLE_EQ(trim::endAtPlayhead(4.0, 1.0), 4.0);
    EXPECT_DOUBLE_EQ(trim::endAtPlayhead(1.1, 1.0), 1.3);
    // Drags on a 100 px timeline of a 10 s recording.
    EXPECT_DOUBLE_EQ(trim::draggedStart(2, 10, 100, 10, 8), 3);
    EXPECT_DOUBLE_EQ(trim::draggedStart(2, -50, 100, 10, 8), 0);
    EXPECT_DOUBLE_EQ(trim::draggedStart(2, 90, 100, 10, 8), 7.7);
    EXPECT_DOUBLE_EQ(trim::draggedEnd(8, 50, 100, 10, 2), 10);
    EXPECT_DOUBLE_EQ(trim::draggedEnd(8, -90, 100, 10, 2), 2.3);
    // A clip shorter than the minimum: the minimum still wins, past the recording's ends.
    EXPECT_NEAR(trim::draggedStart(0, 0, 100, 0.2, 0.2), -0.1, 1e-12);
    EXPECT_DOUBLE_EQ(trim::draggedEnd(0.2, 0, 100, 0.2, 0), 0.3);
}

TEST(TrimRules, GeometryOfTheLayers)
{
    const trim::TimelineGeometry g = trim::timelineGeometry(2, 6, 5, 10, 500);
    EXPECT_DOUBLE_EQ(g.startX, 100);
    EXPECT_DOUBLE_EQ(g.endX, 300);
    EXPECT_DOUBLE_EQ(g.leftDimWidth, 100);
    EXPECT_DOUBLE_EQ(g.rightDimWidth, 200);
    EXPECT_DOUBLE_EQ(g.frameWidth, 200);
    EXPECT_DOUBLE_EQ(g.playheadX, 249);

    // Never narrower than a handle; the playhead held within the recording.
    const trim::TimelineGeometry narrow = trim::timelineGeometry(5, 5.01, 20, 10, 500);
    EXPECT_DOUBLE_EQ(narrow.frameWidth, trim::kHandleWidth);
    EXPECT_DOUBLE_EQ(narrow.playheadX, 499);
    // Dims never go negative when the selection runs past the ends.
    const trim::TimelineGeometry outside = trim::timelineGeometry(-1, 11, 0, 10, 500);
    EXPECT_DOUBLE_EQ(outside.leftDimWidth, 0);
    EXPECT_DOUBLE_EQ(outside.rightDimWidth, 0);

    // No duration: everything sits at the left edge.
    const trim::TimelineGeometry empty = trim::timelineGeometry(0, 0, 0, 0, 500);
    EXPECT_DOUBLE_EQ(empty.startX, 0);
    EXPECT_DOUBLE_EQ(empty.endX, 0);
    EXPECT_DOUBLE_EQ(empty.playheadX, -1);
    EXPECT_DOUBLE_EQ(trim::scrubTime(250, 500, 0), 0);
    EXPECT_DOUBLE_EQ(trim::scrubTime(250, 500, 10), 5);
    EXPECT_DOUBLE_EQ(trim::scrubTime(-20, 500, 10), 0);
    EXPECT_DOUBLE_EQ(trim::scrubTime(900, 500, 10), 10);
}

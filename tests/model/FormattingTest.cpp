/*
 * Checks the text made from durations and byte counts by running tables of values through
 * formatDuration and formatByteCount, with the limits of each number type among them.
 */
#include "model/Formatting.h"

#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

TEST(Formatting, Duration)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are cut off, not rounded, so 59.999 stays at 59 seconds. Hours appear from 3600
    // on, without a leading zero.
    const std::pair<double, const char*> cases[] = {
        { -5, "00:00" },
        { nan, "00:00" },
        { -inf, "00:00" },
        { 0, "00:00" },
        { 59.999, "00:59" },
        { 75.9, "01:15" },
        { 3599, "59:59" },
        { 3600, "1:00:00" },
        { 3725, "1:02:05" },
        { 36000, "10:00:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(text)) << seconds;
    // Huge values are held at a fixed count instead of overflowing.
    EXPECT_EQ(formatDuration(1e300), formatDuration(inf));
    EXPECT_TRUE(formatDuration(inf).endsWith(QLatin1String(":46:40")));
}

TEST(Formatting, ByteCount)
{
    // Units are steps of 1000, with no decimals for KB, up to one for MB and two from GB on, and
    // trailing zeros dropped. Rounding can move a value up a unit: 999'960'000 is 999.96 MB, which
    // rounds to 1000.0 and so shows as 1 GB.
    const std::pair<qint64, const char*> cases[] = {
        { 0, "Zero KB" },
        { 1, "1 byte" },
        { 2, "2 bytes" },
        { 999, "999 bytes" },
        { 1000, "1 KB" },
        { 1500, "2 KB" }, // halves to even
        { 2500, "2 KB" },
        { 999'499, "999 KB" },
        { 999'999, "1 MB" }, // rounds to 1000 KB: the next unit
        { 5'598'720, "5.6 MB" },
        { 250'000'000, "250 MB" },
        { 499'999'999, "500 MB" },
        { 999'960'000, "1 GB" },
        { 1'234'567'890, "1.23 GB" },
        { 1'200'000'000, "1.2 GB" },
        { 81'600'000'000, "81.6 GB" },
        { 3'000'000'000'000, "3 TB" },
        { std::numeric_limits<qint64>::max(), "9.22 EB" },
        { -1500, "-2 KB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatByteCount(bytes), QString::fromLatin1(text)) << bytes;
    // The lowest qint64 has no positive counterpart, so simply negating it would overflow.
    EXPECT_EQ(formatByteCount(std::numeric_limits<qint64>::min()), QStringLiteral("-9.22 EB"));
}

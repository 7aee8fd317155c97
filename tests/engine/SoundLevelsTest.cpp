// The level meter follows each source at the pace its sound was recorded.
#include "engine/SoundLevels.h"

#include <gtest/gtest.h>

using bastovin::SoundLevels;

namespace {

constexpr std::int64_t kMs = 1'000'000;

} // namespace

TEST(SoundLevels, ALongPieceIsShownSliceBySliceAndSmallOnesAsTheyCome)
{
    SoundLevels levels;
    // One second from a source that hands over its sound in long pieces: loud, then quiet.
    std::vector<float> piece(20, 0.01f);
    for (int i = 0; i < 10; ++i)
        piece[std::size_t(i)] = 0.9f;
    levels.add(1, piece, 1000 * kMs, 0);
    // Ten milliseconds at a time from another.
    std::vector<float> shown;
    for (std::int64_t at = 0; at < 1200 * kMs; at += 50 * kMs) {
        levels.add(2, { 0.2f }, 10 * kMs, at);
        shown.push_back(levels.take(at));
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float expected = i < 10 ? 0.9f : 0.2f;
        EXPECT_FLOAT_EQ(shown[i], expected) << "at " << i * 50 << " ms";
    }
    EXPECT_FLOAT_EQ(levels.take(1200 * kMs), 0.0f) << "nothing left";
}

TEST(SoundLevels, PiecesOfOneSourceFollowEachOtherAndNeverRunFarBehind)
{
    SoundLevels levels;
    // Two half-second pieces arriving together: the second is shown after the first.
    levels.add(1, std::vector<float>(10, 0.5f), 500 * kMs, 0);
    levels.add(1, std::vector<float>(10, 0.7f), 500 * kMs, 0);
    EXPECT_FLOAT_EQ(levels.take(450 * kMs), 0.5f);
    EXPECT_FLOAT_EQ(levels.take(500 * kMs), 0.7f);
    // Slices that are due all at once give the loudest of them.
    levels.add(1, { 0.1f, 0.6f, 0.3f }, 150 * kMs, 2000 * kMs);
    EXPECT_FLOAT_EQ(levels.take(3000 * kMs), 0.7f);

    // A source whose pieces come faster than they play out is let go of what it still had
    // once it is more than three seconds behind: the fifth second here starts afresh.
    SoundLevels fast;
    for (int i = 0; i < 5; ++i)
        fast.add(1, std::vector<float>(20, 0.3f), 1000 * kMs, 0);
    EXPECT_FLOAT_EQ(fast.take(1000 * kMs), 0.3f);
    EXPECT_FLOAT_EQ(fast.take(5000 * kMs), 0.0f);
}

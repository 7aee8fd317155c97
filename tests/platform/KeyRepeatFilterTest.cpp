#include "platform/x11/KeyRepeatFilter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bastovin::x11 {
namespace {

// 'p' a press, 'r' a release, each with its time stamp; the presses that count.
struct Step {
    char kind;
    std::uint32_t time;
};

std::string newPresses(const std::vector<Step>& steps)
{
    KeyRepeatFilter filter;
    std::string counted;
    for (const Step& step : steps) {
        if (step.kind == 'p')
            counted += filter.press(27, step.time) ? 'N' : '-';
        else
            filter.release(27, step.time);
    }
    return counted;
}

TEST(KeyRepeatFilter, AHeldKeyCountsOnce)
{
    // Detectable auto-repeat: presses only, until the key comes up.
    EXPECT_EQ(newPresses({ { 'p', 100 }, { 'p', 760 }, { 'p', 800 }, { 'r', 820 }, { 'p', 2000 } }), "N--N");
    // Classic auto-repeat: a release and a press at the same time for every repeat.
    EXPECT_EQ(newPresses({ { 'p', 100 }, { 'r', 760 }, { 'p', 760 }, { 'r', 800 }, { 'p', 800 }, { 'r', 900 },
                  { 'p', 2000 } }),
        "N--N");
    // Quick presses of one's own are each counted.
    EXPECT_EQ(newPresses({ { 'p', 100 }, { 'r', 150 }, { 'p', 151 }, { 'r', 200 } }), "NN");
}

} // namespace
} // namespace bastovin::x11

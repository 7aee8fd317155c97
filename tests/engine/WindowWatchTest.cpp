// The window watch's rules, on a desktop the test scripts look by look.
#include "engine/WindowWatch.h"

#include "common/Fixtures.h"

#include <deque>
#include <gtest/gtest.h>
#include <mutex>

namespace bastovin::capture {
namespace {

using Look = std::optional<WindowWatch::Look>;

// Plays the scripted looks one per pass and records what the watch said.
struct Script {
    // The watch calls the handlers from its own thread while the test polls, so the fields below
    // are read and written under this lock once a watch runs.
    std::mutex mutex;
    std::deque<Look> looks;
    std::vector<std::string> heard;
    // The size the watch compares each look with. The resize handler stores the new size here, so
    // a second look at that size is no further resize.
    SizeD streamSize { 800, 600 };
    int passes = 0;
    bool finished = false;

    WindowWatch::Desktop desktop()
    {
        // Takes the next look off the script; an empty one means the window is gone. front() needs
        // a look to be there, which holds because keepGoing is asked first and ends the watch on
        // an empty script.
        return { [this]() -> Look {
                    std::lock_guard lock(mutex);
                    ++passes;
                    Look look = looks.front();
                    looks.pop_front();
                    return look;
                },
            [] {
                return std::vector<SizeD> { { 1920, 1080 } };
            } };
    }
    WindowWatch::Handlers handlers()
    {
        WindowWatch::Handlers h;
        // The watch ends quietly once the script is played out.
        h.keepGoing = [this] {
            std::lock_guard lock(mutex);
            finished = looks.empty();
            return !finished;
        };
        h.frame = [this](const RectD&) { note("frame"); };
        h.event = [this](WindowWatch::Event e) {
            note(e == WindowWatch::Event::closed ? "closed" : "minimized");
        };
        h.streamSize = [this] {
            std::lock_guard lock(mutex);
            return streamSize;
        };
        h.resize = [this](const SizeD& s) {
            // note() takes the mutex itself, so it has to come before the lock below: a std::mutex
            // locked twice by one thread would deadlock.
            note("resize " + std::to_string(int(s.w)) + "x" + std::to_string(int(s.h)));
            std::lock_guard lock(mutex);
            streamSize = s;
        };
        return h;
    }
    void note(std::string what)
    {
        std::lock_guard lock(mutex);
        heard.push_back(std::move(what));
    }
    // A watch that has said closed or minimized may leave looks unplayed, and then `finished` is
    // never set; its last word counts as the end too.
    bool ended()
    {
        std::lock_guard lock(mutex);
        return finished || (!heard.empty() && (heard.back() == "closed" || heard.back() == "minimized"));
    }
    int passCount()
    {
        std::lock_guard lock(mutex);
        return passes;
    }
    std::vector<std::string> said()
    {
        std::lock_guard lock(mutex);
        return heard;
    }
};

// A window on the screen, by default at the stream's size so that no resize is said.
WindowWatch::Look on(double w = 800, double h = 600)
{
    return WindowWatch::Look { { 5, 5, w, h }, true };
}
WindowWatch::Look off(double w = 800, double h = 600)
{
    return WindowWatch::Look { { 5, 5, w, h }, false };
}

TEST(WindowWatch, Rules)
{
    using Said = std::vector<std::string>;
    struct Case {
        const char* name;
        std::deque<Look> looks;
        Said said;
    };
    // One look off screen is forgiven, and a look on screen starts the count again. The second in
    // a row still reports its frame, then minimized, and the third look is never used. In the
    // screen-sized case 1919 x 1081 is within a point of both the screen and the new stream size,
    // so it counts as on screen and brings no second resize.
    const Case cases[] = {
        { "off, on, off is not minimized", { off(), on(), off() }, { "frame", "frame", "frame" } },
        { "off twice is minimized, once", { off(), off(), off() }, { "frame", "frame", "minimized" } },
        { "off screen but screen-sized counts as on screen", { off(1920, 1080), off(1919, 1081) },
            { "frame", "resize 1920x1080", "frame" } },
        { "gone is closed, once", { on(), std::nullopt, on() }, { "frame", "closed" } },
        { "one point bigger is no resize", { on(801, 599) }, { "frame" } },
        { "two points bigger is", { on(802, 600), on(802, 600) }, { "frame", "resize 802x600", "frame" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the watch so that it outlives it: the handlers hold a pointer to the
        // script.
        Script script;
        script.looks = c.looks;
        WindowWatch watch(script.desktop(), script.handlers(), std::chrono::milliseconds(5));
        ASSERT_TRUE(test::waitUntil([&] { return script.ended(); }));
        // Once the thread has ended nothing more can be added to what was heard.
        watch.stop();
        EXPECT_EQ(script.said(), c.said);
    }
}

TEST(WindowWatch, StopDuringTheSleepEndsItWithoutAnEvent)
{
    Script script;
    script.looks = { std::nullopt };
    auto watch = std::make_unique<WindowWatch>(script.desktop(), script.handlers(), std::chrono::hours(1));
    watch->stop(); // returns only once the thread has ended: it did not sleep the hour
    watch.reset();
    EXPECT_TRUE(script.said().empty());
    // No pass at all: the watch sleeps before its first look. Had it looked, the missing window
    // would have been told as closed.
    EXPECT_EQ(script.passCount(), 0);
}

TEST(WindowWatch, EndsQuietlyWhenItsOwnerStops)
{
    Script script;
    script.looks = { std::nullopt };
    auto handlers = script.handlers();
    handlers.keepGoing = [] { return false; }; // what a stopping or vanished service answers
    WindowWatch watch(script.desktop(), handlers, std::chrono::milliseconds(1));
    // The wait is meant to run out: keepGoing is asked before the first look too, so the desktop
    // is never looked at.
    EXPECT_FALSE(test::waitUntil([&] { return script.passCount() > 0; }, 200));
    EXPECT_TRUE(script.said().empty());
}

} // namespace
} // namespace bastovin::capture

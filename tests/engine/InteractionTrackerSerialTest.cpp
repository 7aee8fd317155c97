// The tracker on the real desktop: clicks and keys sent with xdotool reach it with their
// positions, times and text. Global input, so these run alone.
#include "common/Fixtures.h"
#include "engine/InteractionTracker.h"
#include "platform/HostClock.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <gtest/gtest.h>
#include <unistd.h>


namespace bastovin {
namespace {

using test::FixtureWindow;
using test::run;
using test::waitUntil;

double now()
{
    return hostclock::seconds(hostclock::nowNs());
}

// A window to click and type into, so that no click lands on the window manager's root menus.
struct Target {
    FixtureWindow window { { QStringLiteral("--title"), test::uniqueTitle(QStringLiteral("Tracker target")),
        QStringLiteral("--size"), QStringLiteral("600x400"), QStringLiteral("--pos"),
        QStringLiteral("40,40") } };

    void activate()
    {
        run(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window.hexId() });
    }
};

TEST(InteractionTrackerDesktop, ClicksArriveWithPositionAndTime)
{
    Target target;
    target.activate();
    auto tracker = InteractionTracker::create();
    tracker->start({ 40, 40, 600, 400 }, std::nullopt, true, false);

    const double before = now();
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("220"), QStringLiteral("click"),
            QStringLiteral("1") });
    const double after = now();
    // Snapshots at `before` keep every click of this test: none is older than 1.5 s then.
    ASSERT_TRUE(waitUntil([&] { return !tracker->snapshot(before).clicks.empty(); }));
    auto clicks = tracker->snapshot(before).clicks;
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].point, QPointF(200, 220)) << "root coordinates, top-left origin";
    EXPECT_GE(clicks[0].time, before);
    EXPECT_LE(clicks[0].time, after + 0.5);

    // The wheel is not a click; the right button is.
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("250"), QStringLiteral("click"),
            QStringLiteral("4"), QStringLiteral("click"), QStringLiteral("5"), QStringLiteral("click"),
            QStringLiteral("3") });
    ASSERT_TRUE(waitUntil([&] { return tracker->snapshot(before).clicks.size() >= 2; }));
    clicks = tracker->snapshot(before).clicks;
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].point, QPointF(300, 250));
    EXPECT_EQ(tracker->snapshot(before).cursor, QPointF(300, 250));

    // A click on one of our own windows is not part of the recording.
    x11::Connection c;
    const xcb_window_t own = xcb_generate_id(c.get());
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, own, c.root(), 1500, 800, 200, 150, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, c.screen()->root_visual, 0, nullptr);
    const std::uint32_t pid = getpid();
    xcb_change_property(
        c.get(), XCB_PROP_MODE_REPLACE, own, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const xcb_atom_t above = c.atom("_NET_WM_STATE_ABOVE"); // over other tests' windows
    xcb_change_property(
        c.get(), XCB_PROP_MODE_REPLACE, own, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    xcb_map_window(c.get(), own);
    xcb_flush(c.get());
    ASSERT_TRUE(waitUntil([&] {
        const auto w = x11::lookupWindow(c, own);
        return w && w->onScreen;
    }));
    const auto ownFrame = x11::lookupWindow(c, own)->geometry;
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(ownFrame.center().x()),
            QString::number(ownFrame.center().y()), QStringLiteral("click"), QStringLiteral("1"),
            QStringLiteral("mousemove"), QStringLiteral("220"), QStringLiteral("240"),
            QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil([&] { return tracker->snapshot(before).clicks.size() >= 3; }));
    clicks = tracker->snapshot(before).clicks;
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[2].point, QPointF(220, 240));

    tracker->stop();
    run(QStringLiteral("xdotool"), { QStringLiteral("click"), QStringLiteral("1") });
    EXPECT_FALSE(waitUntil([&] { return tracker->snapshot(before).clicks.size() > 3; }, 500));
    xcb_destroy_window(c.get(), own);
    xcb_flush(c.get());
}

TEST(InteractionTrackerDesktop, KeysMakeTheBadge)
{
    // Keys are seen wherever the focus is: other tests open windows meanwhile. (Which window
    // is in front, and keys of others left out, have tests of their own.)
    auto tracker = InteractionTracker::create();
    tracker->start({ 40, 40, 600, 400 }, std::nullopt, false, true);
    auto badge = [&] { return tracker->snapshot(now()).keyText.value_or(QString()); };

    run(QStringLiteral("xdotool"),
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("hello") });
    EXPECT_TRUE(waitUntil([&] { return badge() == QLatin1String("hello"); })) << badge().toStdString();
    // Shift is followed from the key events themselves.
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("shift+Tab") });
    EXPECT_TRUE(waitUntil([&] { return badge() == QStringLiteral("Shift+⇥"); })) << badge().toStdString();
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+s") });
    EXPECT_TRUE(waitUntil([&] { return badge() == QLatin1String("Ctrl+S"); })) << badge().toStdString();
    tracker->stop();
}

// Caps Lock turned on for as long as this lives.
class CapsLock {
public:
    CapsLock() { run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Caps_Lock") }); }
    ~CapsLock() { run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Caps_Lock") }); }
};

TEST(InteractionTrackerDesktop, TypingWithCapsLockOnShowsCapitals)
{
    auto tracker = InteractionTracker::create();
    tracker->start({ 40, 40, 600, 400 }, std::nullopt, false, true);
    auto badge = [&] { return tracker->snapshot(now()).keyText.value_or(QString()); };
    {
        CapsLock on;
        // Keys, not text: xdotool would make up for the lock when it types text.
        run(QStringLiteral("xdotool"),
            { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("a"),
                QStringLiteral("b"), QStringLiteral("shift+c"), QStringLiteral("1") });
        EXPECT_TRUE(waitUntil([&] { return badge() == QLatin1String("ABc1"); })) << badge().toStdString();
    }
    tracker->stop();
}

} // namespace
} // namespace bastovin

namespace bastovin {
namespace {

using x11::Reply;

// The desktop's keyboard with the layouts given, put back as it was when this goes.
class Layouts {
public:
    explicit Layouts(const QString& layouts)
    {
        const QStringList lines = run(QStringLiteral("setxkbmap"), { QStringLiteral("-query") }).split(QLatin1Char('\n'));
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("layout:")))
                old_ = line.mid(7).trimmed();
        run(QStringLiteral("setxkbmap"), { QStringLiteral("-layout"), layouts });
    }
    ~Layouts()
    {
        run(QStringLiteral("setxkbmap"), { QStringLiteral("-layout"), old_.isEmpty() ? QStringLiteral("us") : old_ });
    }

private:
    QString old_;
};

TEST(InteractionTrackerDesktop, KeysAreReadInTheLayoutTheyWereTypedIn)
{
    // xdotool types a character the first layout lacks by switching the keyboard to the layout
    // that has it, as a user would, and with AltGr where that layout puts it there.
    struct Case {
        const char* layouts;
        QString typed;
    };
    const Case cases[] = {
        { "us,ru", QStringLiteral("привет") },
        { "us,de", QStringLiteral("üß€") }, // € is AltGr+E
        { "us,gr", QStringLiteral("λόγος") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layouts);
        Layouts layouts(QString::fromLatin1(c.layouts));
        // xdotool's own keyboard takes over from the desktop's at its first key, which starts
        // out in the first layout: that key is a Shift.
        run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("shift") });
        auto tracker = InteractionTracker::create();
        tracker->start({ 40, 40, 600, 400 }, std::nullopt, false, true);
        auto badge = [&] { return tracker->snapshot(now()).keyText.value_or(QString()); };
        run(QStringLiteral("xdotool"),
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), c.typed });
        EXPECT_TRUE(waitUntil([&] { return badge() == c.typed; })) << badge().toStdString();
        tracker->stop();
    }
}

} // namespace
} // namespace bastovin

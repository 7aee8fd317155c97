// The countdown badge on the test desktop: over a fixture window, out of the way of the mouse
// and the focus. Serial: it clicks and reads the focus of the shared desktop.
#include "common/WorkflowFakes.h"

#include "common/Fixtures.h"
#include "platform/x11/Connection.h"
#include "ui/CountdownOverlay.h"
#include "workflow/Detach.h"
#include "workflow/EngineAdapters.h"
#include "workflow/RecorderWindows.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using State = RecorderState;

bool windowExists(quint32 id)
{
    x11::Connection c;
    const x11::Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), id), nullptr));
    return reply != nullptr;
}

// One field of `xwininfo -id`.
QString windowInfo(quint32 id, const QString& field)
{
    const QString info = run(u"xwininfo"_s, { u"-id"_s, QString::number(id) });
    const QRegularExpression line(QRegularExpression::escape(field) + u":\\s*(.*)"_s);
    return line.match(info).captured(1).trimmed();
}

std::optional<CaptureWindow> listed(quint32 id)
{
    for (const CaptureWindow& window : test::await(EngineWindowSource().listWindows()))
        if (window.id == id)
            return window;
    return std::nullopt;
}

TEST(CountdownOverlay, CountsOverTheChosenWindowWithoutTakingClicksOrFocus)
{
    FixtureWindow below({ u"--title"_s, uniqueTitle(u"Countdown target"_s), u"--size"_s, u"600x450"_s,
        u"--pos"_s, u"300,200"_s, u"--report-clicks"_s });
    run(u"xdotool"_s, { u"windowactivate"_s, u"--sync"_s, below.hexId() });
    const QString focusBefore = run(u"xdotool"_s, { u"getwindowfocus"_s }).trimmed();

    auto overlay = std::make_shared<CountdownOverlay>();
    RecorderHarness h(overlay);
    const auto target = listed(below.id());
    ASSERT_TRUE(target);
    h.source->windows = { *target };
    h.refresh();
    h.model->catalogue().selectWindow(*target);

    detach(h.model->start());
    // Once the save folder has answered, off the main thread.
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    QWidget* panel = overlay->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 30000));
    const quint32 badge = static_cast<quint32>(panel->winId());
    EXPECT_EQ(overlay->state().value(), 3);

    // 240 × 240, centred on the window, out of the window manager's hands.
    const QPoint centre = QPointF(target->frame.midX(), target->frame.midY()).toPoint();
    EXPECT_EQ(windowInfo(badge, u"Width"_s), u"240"_s);
    EXPECT_EQ(windowInfo(badge, u"Height"_s), u"240"_s);
    EXPECT_EQ(windowInfo(badge, u"Absolute upper-left X"_s).toInt(), centre.x() - 120);
    EXPECT_EQ(windowInfo(badge, u"Absolute upper-left Y"_s).toInt(), centre.y() - 120);
    EXPECT_EQ(windowInfo(badge, u"Override Redirect State"_s), u"yes"_s);
    EXPECT_FALSE(listed(badge)) << "our own badge is not offered for recording";
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_EQ(CountdownBadge::topLeftFor(std::nullopt), screenCentre - QPoint(120, 120))
        << "without a window frame: the middle of the screen";

    // A click at its centre reaches the window below; the focus stays where it was.
    run(u"xdotool"_s, { u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y()), u"click"_s, u"1"_s });
    const QByteArray click = below.waitForLine("click ");
    EXPECT_FALSE(click.isEmpty()) << "the window below got no click";
    EXPECT_EQ(click, QByteArray("click 300,225"));
    EXPECT_EQ(run(u"xdotool"_s, { u"getwindowfocus"_s }).trimmed(), focusBefore);

    h.clock->advance(1s);
    EXPECT_EQ(overlay->state().value(), 2);
    h.clock->advance(1s);
    EXPECT_EQ(overlay->state().value(), 1);
    EXPECT_EQ(overlay->panel(), panel) << "one badge for the whole countdown";
    h.clock->advance(1s);
    EXPECT_EQ(overlay->panel(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !windowExists(badge); })) << "gone after the last number";
    ASSERT_EQ(h.model->state(), State::recording());
    test::await(h.model->stop());

    // A second countdown makes a new badge; a cancel takes it away at once.
    detach(h.model->start());
    ASSERT_TRUE(waitUntil([&] { return h.model->state() == State::countdown(3); }));
    ASSERT_NE(overlay->panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay->panel(), 30000));
    const quint32 second = static_cast<quint32>(overlay->panel()->winId());
    h.model->toggleRecording();
    EXPECT_EQ(h.model->state(), State::idle());
    EXPECT_EQ(overlay->panel(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !windowExists(second); })) << "gone after a cancel";
    h.clock->advance(1s);
}

} // namespace
} // namespace bastovin::test

// The countdown badge on a desktop scaled by 2 (a device pixel ratio of 2): the X server lists
// the window in its own pixels, Qt places the badge in scaled ones, and the badge still stands
// over the middle of the window.
#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "workflow/CountdownOverlay.h"
#include "workflow/EngineAdapters.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;

// One field of `xwininfo -id`, in X pixels.
int windowInfo(quint32 id, const QString& field)
{
    const QString info = run(u"xwininfo"_s, { u"-id"_s, QString::number(id) });
    const QRegularExpression line(QRegularExpression::escape(field) + u":\\s*(-?\\d+)"_s);
    return line.match(info).captured(1).toInt();
}

TEST(CountdownOverlayScaled, TheBadgeStandsOverTheMiddleOfTheWindow)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    FixtureWindow below({ u"--title"_s, uniqueTitle(u"Scaled countdown"_s), u"--size"_s, u"600x450"_s, u"--pos"_s,
        u"300,200"_s });
    std::optional<CaptureWindow> target;
    ASSERT_TRUE(waitUntil([&] {
        for (const CaptureWindow& window : test::await(EngineWindowSource().listWindows()))
            if (window.id == below.id())
                target = window;
        return target.has_value();
    }));

    CountdownOverlay overlay;
    overlay.show(3, target->frame);
    ASSERT_NE(overlay.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.panel()));
    const auto badge = static_cast<quint32>(overlay.panel()->winId());

    // 240 × 240 scaled pixels are 480 × 480 of the X server's, centred on the window's middle.
    const QPoint centre = QPointF(target->frame.midX(), target->frame.midY()).toPoint();
    EXPECT_EQ(windowInfo(badge, u"Width"_s), 480);
    EXPECT_EQ(windowInfo(badge, u"Height"_s), 480);
    EXPECT_NEAR(windowInfo(badge, u"Absolute upper-left X"_s), centre.x() - 240, 2);
    EXPECT_NEAR(windowInfo(badge, u"Absolute upper-left Y"_s), centre.y() - 240, 2);
    overlay.hide();
}

} // namespace
} // namespace bastovin::test

/*
 * Checks spring timing as plain arithmetic, then animated values and the showing and hiding of a
 * widget, with motion on and off. The switch is global, so these later tests hold a MotionSwitch
 * for their whole length. With motion off the results are read straight after the call; with
 * motion on the event loop has to run first.
 */
#include "ui/Motion.h"

#include "ui/AnimatedValue.h"
#include "ui/Reveal.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace bastovin::ui;

namespace {

// Each test sets the switch it needs and leaves it on.
struct MotionSwitch {
    explicit MotionSwitch(bool on) { motion::setEnabled(on); }
    // Turns motion on whatever it was before, so switches must not be nested: the end of an inner
    // one would undo an outer MotionSwitch(false).
    ~MotionSwitch() { motion::setEnabled(true); }
};

} // namespace

TEST(Motion, SpringsSettleAsTheScreensExpect)
{
    struct Case {
        Spring spring;
        int settleMs; // to within 0.1 %
        double overshoot;
    };
    for (const Case c : { Case { { 0.5, 1.0 }, 730, 0.0 }, Case { { 0.42, 1.0 }, 620, 0.0 },
             Case { { 0.3, 1.0 }, 440, 0.0 }, Case { { 0.15, 1.0 }, 220, 0.0 },
             Case { { 0.5, 0.85 }, 700, 0.0063 }, Case { { 0.2, 0.85 }, 280, 0.0063 } }) {
        EXPECT_NEAR(motion::settleMilliseconds(c.spring), c.settleMs, 20)
            << c.spring.response << "/" << c.spring.damping;
        double peak = 0;
        for (int ms = 0; ms <= 3000; ++ms)
            peak = std::max(peak, motion::springProgress(c.spring, ms / 1000.0));
        // Overshoot depends on damping alone: at 0.85 it is exp(-0.85π / √(1 - 0.85²)), about
        // 0.0063, for either response. At 1.0 the peak only approaches 1, which also shows that
        // the spring arrives within the 3 seconds sampled.
        EXPECT_NEAR(peak - 1.0, c.overshoot, 0.001) << c.spring.response << "/" << c.spring.damping;
        EXPECT_EQ(motion::springProgress(c.spring, 0), 0.0);
    }
}

TEST(Motion, WithMotionOffAValueJumpsWithinTheCall)
{
    MotionSwitch off(false);
    QObject owner;
    AnimatedValue value(motion::standard, 0.0, &owner);
    // The spies are attached before animateTo, because both signals come during that call.
    QSignalSpy changed(&value, &AnimatedValue::valueChanged);
    QSignalSpy settled(&value, &AnimatedValue::settled);
    value.animateTo(1.0);
    EXPECT_EQ(value.value(), 1.0);
    EXPECT_FALSE(value.isRunning());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settled.count(), 1);
}

TEST(Motion, WithMotionOnAValueMovesThenSettlesExactly)
{
    MotionSwitch on(true);
    QObject owner;
    AnimatedValue value(EaseOut { 60 }, 0.0, &owner);
    QSignalSpy settled(&value, &AnimatedValue::settled);
    value.animateTo(1.0);
    EXPECT_TRUE(value.isRunning());
    // Taken over half-way: it ends at the last target.
    value.animateTo(0.25);
    ASSERT_TRUE(settled.wait(5000));
    // The run towards 1.0 that was taken over must not report settling; only the last one does.
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(value.value(), 0.25);
}

// Quick toggles end in the last state asked for: a collapse that finishes late must not hide a
// widget that was shown again meanwhile.
TEST(Motion, RevealEndsInTheLastStateAfterQuickToggles)
{
    MotionSwitch on(true);
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* banner = new QLabel(QStringLiteral("A banner\nof two lines"));
    layout->addWidget(banner);
    layout->addStretch();
    banner->hide();
    page.resize(300, 200);
    page.show();

    // No events are processed between these calls, so each one meets the unfinished transition of
    // the one before.
    for (const bool shown : { true, false, true, false, true })
        reveal::setShown(banner, shown, Spring { 0.15, 1.0 });
    // The effect is there only during a transition, so its removal marks the end. The height limit
    // must be lifted by then too, or the banner would stay clipped.
    QTRY_VERIFY_WITH_TIMEOUT(banner->graphicsEffect() == nullptr, 5000);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(reveal::isShown(banner));

    reveal::setShown(banner, false, Spring { 0.15, 1.0 });
    reveal::setShown(banner, true, Spring { 0.15, 1.0 });
    reveal::setShown(banner, false, Spring { 0.15, 1.0 });
    // A collapsing banner is hidden only at the end, so this waits for that state instead of for
    // the effect.
    QTRY_VERIFY_WITH_TIMEOUT(banner->isHidden(), 5000);
    EXPECT_EQ(banner->graphicsEffect(), nullptr);
    EXPECT_EQ(banner->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST(Motion, RevealWithMotionOffActsAtOnce)
{
    MotionSwitch off(false);
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* banner = new QLabel(QStringLiteral("A banner"));
    layout->addWidget(banner);
    page.show();
    reveal::setShown(banner, false);
    EXPECT_TRUE(banner->isHidden());
    reveal::setShown(banner, true);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->graphicsEffect(), nullptr);
}

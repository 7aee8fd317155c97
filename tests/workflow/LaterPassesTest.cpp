#include "common/Fixtures.h"
#include "workflow/Detach.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace bastovin::test {
namespace {

// Work queued for later passes runs one piece per pass, in the order queued, and a timer that
// falls due during a piece runs before the next piece: a chain of long steps lets timers in.
TEST(LaterPasses, RunOnePiecePerPassWithTheTimersThatFellDueInBetween)
{
    QObject context;
    QStringList order;
    QTimer dueNow;
    dueNow.setSingleShot(true);
    dueNow.setInterval(0);
    QObject::connect(&dueNow, &QTimer::timeout, &context, [&] { order << QStringLiteral("timer"); });
    postAfterTimers(&context, [&] {
        order << QStringLiteral("first");
        dueNow.start();
    });
    postAfterTimers(&context, [&] { order << QStringLiteral("second"); });
    EXPECT_TRUE(order.isEmpty()); // nothing runs in the caller's pass
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, QStringList({ QStringLiteral("first"), QStringLiteral("timer"), QStringLiteral("second") }));
}

// A piece whose context has gone is dropped; the pieces after it still run.
TEST(LaterPasses, APieceWhoseContextHasGoneIsDropped)
{
    QObject kept;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    postAfterTimers(gone.get(), [&] { ran << QStringLiteral("gone"); });
    postAfterTimers(&kept, [&] { ran << QStringLiteral("kept"); });
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList({ QStringLiteral("kept") }));
}

} // namespace
} // namespace bastovin::test

#include "platform/DetachedWork.h"

#include "common/Fixtures.h"
#include "common/HeldPool.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace bastovin;
using namespace bastovin::test;

// Qt's painter hands the parts of a large fill to Qt's shared pool and waits for them. Blocking
// work (a sound server that does not answer, a slow disk) never takes a thread of that pool, so a
// paint never waits behind it; nor does blocking work wait for a thread of Qt's pool.
TEST(DetachedWork, PaintingAndBlockingWorkNeverWaitForEachOther)
{
    {
        HeldPool blocking(*blockingPool());
        ASSERT_TRUE(blocking.holding());
        // Off the main thread, so that a paint kept waiting fails the test instead of hanging it.
        std::atomic<bool> painted { false };
        std::thread painter([&] {
            QImage picture(1200, 2000, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter painting(&picture);
            painting.setRenderHint(QPainter::Antialiasing);
            painting.setBrush(QColor(20, 40, 200, 128));
            painting.setPen(QPen(Qt::black, 1));
            painting.drawRoundedRect(QRectF(0.5, 0.5, 1199, 1999), 14, 14);
            painting.end();
            painted = picture.pixelColor(600, 1000).alpha() > 0;
        });
        const bool paintedWhileHeld = waitUntil([&] { return painted.load(); }, 20000);
        blocking.release();
        painter.join();
        EXPECT_TRUE(paintedWhileHeld) << "a paint waited behind blocking work";
    }

    HeldPool shared(*QThreadPool::globalInstance());
    ASSERT_TRUE(shared.holding());
    auto work = runDetached([] {});
    EXPECT_TRUE(waitUntil([&] { return work.isFinished(); }, 20000)) << "blocking work waited for Qt's pool";
}

#include "platform/x11/StackingOrder.h"

#include "platform/DetachedWork.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace bastovin::x11 {

namespace {

Q_LOGGING_CATEGORY(lcStacking, "bastovin.x11.stacking")

QHash<quint32, int> readStackingOrder()
{
    QHash<quint32, int> order;
    try {
        Connection c;
        const std::vector<ClientWindow> stack = listClientWindows(c);
        int position = 0;
        // The list runs bottom to top.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->onScreen)
                order.insert(it->id, position++);
    } catch (const std::exception& error) {
        qCInfo(lcStacking) << "no window order:" << error.what();
        return {};
    }
    return order;
}

} // namespace

QCoro::Task<QHash<quint32, int>> stackingOrder()
{
    auto reading = QtConcurrent::run(blockingPool(), &readStackingOrder);
    co_return co_await reading;
}

} // namespace bastovin::x11

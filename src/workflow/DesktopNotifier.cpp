/*
 * Reaches the center through a guarded pointer: once it is gone, permission reads as false and
 * notifications are dropped. Posting is detached, so a failure ends in the log.
 */
#include "workflow/DesktopNotifier.h"

#include "platform/desktop/NotificationCenter.h"
#include "workflow/Detach.h"

namespace bastovin {

namespace {

// Takes its arguments by value, because the caller returns without waiting for the post.
QCoro::Task<> show(QPointer<NotificationCenter> center, FileNotification notification)
{
    if (center)
        co_await center->post(std::move(notification));
}

} // namespace

DesktopNotifier::DesktopNotifier(NotificationCenter& center)
    : center_(&center)
{
}

QCoro::Task<bool> DesktopNotifier::isAllowed()
{
    const QPointer<NotificationCenter> center = center_;
    if (!center)
        co_return false;
    co_return co_await center->granted();
}

void DesktopNotifier::notifyRecordingSaved(const QString& title, const QString& body, const QString& path)
{
    detach(show(center_, FileNotification { title, body, path }));
}

} // namespace bastovin

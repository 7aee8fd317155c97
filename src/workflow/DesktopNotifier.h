#pragma once

#include "workflow/DesktopActions.h"

#include <QPointer>

namespace bastovin {

class NotificationCenter;

// The saved-recording notification through the desktop's notification service. The center is
// the program's one, so a click on the notification reaches whoever listens to it there.
class DesktopNotifier final : public INotifier {
public:
    // `center` outlives the recorder, or the notifier falls silent.
    explicit DesktopNotifier(NotificationCenter& center);

    QCoro::Task<bool> isAllowed() override;
    void notifyRecordingSaved(const QString& title, const QString& body, const QString& path) override;

private:
    QPointer<NotificationCenter> center_;
};

} // namespace bastovin

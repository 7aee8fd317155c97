#pragma once

#include "common/FakeBusService.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <mutex>

namespace bastovin::test {

// One Notify call as the server received it.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0; // what the server answered
};

// A freedesktop notification server (org.freedesktop.Notifications) that shows nothing and
// notes every Notify; a test plays the user's click with invokeAction().
class FakeNotificationServer : public FakeBusService {
public:
    struct Record {
        std::mutex mutex;
        QList<NotifyCall> calls;
        QStringList capabilities;
        uint nextId = 1;
    };

    explicit FakeNotificationServer(const QString& busAddress = {},
        const QStringList& capabilities = { QStringLiteral("actions"), QStringLiteral("body") });

    QList<NotifyCall> notifications() const;
    // ActionInvoked(id, action), as when the user clicks the notification.
    void invokeAction(uint id, const QString& action = QStringLiteral("default"));
    // NotificationClosed(id, reason); 2 is "dismissed by the user".
    void close(uint id, uint reason = 2);

private:
    FakeNotificationServer(
        const QString& busAddress, std::shared_ptr<Record> record, const QStringList& capabilities);

    std::shared_ptr<Record> record_;
};

} // namespace bastovin::test

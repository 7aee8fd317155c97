/*
 * Plays a notification server whose bus object logs calls into a record shared with the test.
 * Notify runs on the service thread under the record's mutex, and the test reads a copy of the
 * log. User reactions go the other way, as signal messages sent straight over the service's
 * connection.
 */
#include "common/FakeNotificationServer.h"

#include <QDBusMessage>

namespace bastovin::test {

namespace {

// Also used as the interface name of the signals, which is the same string.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

class FakeNotificationObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationObject(std::shared_ptr<FakeNotificationServer::Record> record)
        : record_(std::move(record))
    {
    }

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout)
    {
        std::lock_guard lock(record_->mutex);
        // A replacement keeps its id and uses up no new one: a first call with 0 gets 1, a call
        // replacing 1 gets 1 again, and the next call with 0 gets 2.
        const uint id = replaces_id ? replaces_id : record_->nextId++;
        record_->calls.append(
            { app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, id });
        return id;
    }

    QStringList GetCapabilities()
    {
        std::lock_guard lock(record_->mutex);
        return record_->capabilities;
    }

    // Qt sends the return value first and then the reference parameters as further reply values,
    // so their order is part of the interface.
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version)
    {
        vendor = QStringLiteral("Bastovin tests");
        version = QStringLiteral("1");
        spec_version = QStringLiteral("1.2");
        return QStringLiteral("fake notification server");
    }

    void CloseNotification(uint id)
    {
        Q_UNUSED(id);
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& action_key);

private:
    std::shared_ptr<FakeNotificationServer::Record> record_;
};

FakeNotificationServer::FakeNotificationServer(const QString& busAddress, const QStringList& capabilities)
    : FakeNotificationServer(busAddress, std::make_shared<Record>(), capabilities)
{
}

FakeNotificationServer::FakeNotificationServer(
    const QString& busAddress, std::shared_ptr<Record> record, const QStringList& capabilities)
    : FakeBusService(busAddress, kService, kPath,
        [record, capabilities] {
            // Runs on the service thread before the object exists, so no call can read the
            // capabilities earlier.
            record->capabilities = capabilities;
            return new FakeNotificationObject(record);
        })
    , record_(std::move(record))
{
}

QList<NotifyCall> FakeNotificationServer::notifications() const
{
    std::lock_guard lock(record_->mutex);
    return record_->calls;
}

// The id is not checked against the log, so a test can also send an action for a notification that
// was never shown.
void FakeNotificationServer::invokeAction(uint id, const QString& action)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << id << action;
    connection().send(signal);
}

void FakeNotificationServer::close(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    connection().send(signal);
}

} // namespace bastovin::test

#include "FakeNotificationServer.moc"

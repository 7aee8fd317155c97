/*
 * Keeps a tray registry that lists an item only while its bus name has an owner. Registering logs
 * the request at once, sets a watch on the name, then asks the bus whether the name is still
 * owned, and the answer decides whether the item is listed and announced. When the owner leaves,
 * the watch removes the item and announces that too. The lists sit in a record shared with the
 * test, guarded by its mutex.
 */
#include "common/FakeStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace bastovin::test {

// QDBusContext supplies message() and connection(), which are valid only while a bus call is being
// handled.
class FakeWatcherObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit FakeWatcherObject(std::shared_ptr<FakeStatusNotifierWatcher::Record> record)
        : record_(std::move(record))
    {
    }

    QStringList registeredItems() const
    {
        std::lock_guard lock(record_->mutex);
        return record_->items;
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // The log keeps the argument as it was sent, while the list uses the bus name: "/Item" sent by
    // :1.7 is logged as "/Item" and listed as ":1.7".
    void RegisterStatusNotifierItem(const QString& service)
    {
        // An object path names an item of the caller's own connection.
        const QString name = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        {
            std::lock_guard lock(record_->mutex);
            record_->registrations.append(service);
        }
        // Made on the first registration, because the connection is known only inside a bus call.
        if (!watcher_) {
            watcher_ = new QDBusServiceWatcher(
                QString(), connection(), QDBusServiceWatcher::WatchForUnregistration, this);
            connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &FakeWatcherObject::itemGone);
        }
        watcher_->addWatchedService(name);
        // The bus adds the watch asynchronously: an item that leaves before then would never be
        // seen to go. The bus answers this connection's calls in order, so once it says the name
        // still has an owner the watch is in place; only then is the item listed.
        const QDBusPendingCall owner = connection().interface()->asyncCall(QStringLiteral("NameHasOwner"), name);
        auto* pending = new QDBusPendingCallWatcher(owner, this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* call) {
            // Deleted later, since the object is still emitting its signal here.
            call->deleteLater();
            const QDBusPendingReply<bool> reply = *call;
            // The owner left early or the query failed, so the watch is dropped and the item is
            // neither listed nor announced.
            if (!reply.isValid() || !reply.value()) {
                watcher_->removeWatchedService(name);
                return;
            }
            {
                std::lock_guard lock(record_->mutex);
                // An item registering twice is listed once, though the signal below goes out both
                // times.
                if (!record_->items.contains(name))
                    record_->items.append(name);
            }
            emit StatusNotifierItemRegistered(name);
        });
    }

    void RegisterStatusNotifierHost(const QString& service) { Q_UNUSED(service); }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    void itemGone(const QString& name)
    {
        {
            std::lock_guard lock(record_->mutex);
            record_->items.removeAll(name);
        }
        // A name that comes back has to register again to be watched and listed.
        watcher_->removeWatchedService(name);
        emit StatusNotifierItemUnregistered(name);
    }

    std::shared_ptr<FakeStatusNotifierWatcher::Record> record_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const QString& busAddress)
    : FakeStatusNotifierWatcher(busAddress, std::make_shared<Record>())
{
}

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const QString& busAddress, std::shared_ptr<Record> record)
    : FakeBusService(busAddress, QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("/StatusNotifierWatcher"), [record] { return new FakeWatcherObject(record); })
    , record_(std::move(record))
{
}

QStringList FakeStatusNotifierWatcher::registrations() const
{
    std::lock_guard lock(record_->mutex);
    // Includes requests whose item was never listed, so a test should wait on items() to know that
    // one was accepted.
    return record_->registrations;
}

QStringList FakeStatusNotifierWatcher::items() const
{
    std::lock_guard lock(record_->mutex);
    return record_->items;
}

} // namespace bastovin::test

#include "FakeStatusNotifierWatcher.moc"

/*
 * Hosts a D-Bus object on its own thread with its own named connection. The constructor starts the
 * thread and has it connect, build the object and claim the name, and leave() undoes the
 * registration there. Both block until the thread has done the work, so neither may be called from
 * that thread.
 */
#include "common/FakeBusService.h"

#include <QUuid>

namespace bastovin::test {

FakeBusService::FakeBusService(const QString& busAddress, const QString& serviceName,
    const QString& objectPath, const std::function<QObject*()>& makeObject)
    : thread_(std::make_unique<QThread>())
    , context_(new QObject)
    , connectionName_(QStringLiteral("fake-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , serviceName_(serviceName)
    , objectPath_(objectPath)
{
    context_->moveToThread(thread_.get());
    thread_->start();
    // Blocking lets the lambda capture by reference and makes registered_ final when the
    // constructor returns.
    QMetaObject::invokeMethod(
        context_,
        [&] {
            QDBusConnection bus = busAddress.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                : QDBusConnection::connectToBus(busAddress, connectionName_);
            object_ = makeObject();
            // The object is exported before the name is claimed, so a caller that finds the name
            // also finds the object.
            registered_ = bus.isConnected()
                && bus.registerObject(objectPath_, object_,
                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                        | QDBusConnection::ExportAllProperties)
                && bus.registerService(serviceName_);
        },
        Qt::BlockingQueuedConnection);
}

FakeBusService::~FakeBusService()
{
    // Must come before quit(), because the blocking call needs the thread's event loop.
    leave();
    thread_->quit();
    thread_->wait();
    delete context_; // its thread has ended, so nothing else touches it
    QDBusConnection::disconnectFromBus(connectionName_);
}

QDBusConnection FakeBusService::connection() const
{
    return QDBusConnection(connectionName_);
}

void FakeBusService::leave()
{
    QMetaObject::invokeMethod(
        context_,
        [&] {
            // Lets the destructor call leave() again after a test already did.
            if (!object_)
                return;
            QDBusConnection bus(connectionName_);
            bus.unregisterService(serviceName_);
            bus.unregisterObject(objectPath_);
            delete object_;
            object_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    registered_ = false;
}

} // namespace bastovin::test

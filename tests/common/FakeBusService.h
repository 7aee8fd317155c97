#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace bastovin::test {

// Runs a small D-Bus service on a thread and a connection of its own, so the program under
// test may call it even with blocking calls from the main thread (Qt's tray icon does). The
// service's object is made on that thread; what it records is read through the fakes below.
class FakeBusService {
public:
    // `busAddress`: a PrivateBus's address, or empty for the session bus of the environment.
    FakeBusService(const QString& busAddress, const QString& serviceName, const QString& objectPath,
        const std::function<QObject*()>& makeObject);
    virtual ~FakeBusService(); // leaves the bus

    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Whether the service owns its name.
    bool registered() const { return registered_; }
    // The service's own connection; signals sent through it come from the service.
    QDBusConnection connection() const;
    const QString& objectPath() const { return objectPath_; }

    // The service quits: its name and object leave the bus.
    void leave();

private:
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr; // lives on the thread
    QObject* object_ = nullptr; // lives on the thread
    QString connectionName_;
    QString serviceName_;
    QString objectPath_;
    bool registered_ = false;
};

} // namespace bastovin::test

#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace bastovin::test {

// A D-Bus daemon of the test's own, in a temporary folder, ended when this object goes. It
// starts no service by itself, so a name has an owner only when a test put one there, and
// tests running side by side never meet on it. Objects that use its connections must go
// before it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS, or a fake service's constructor.
    QString address() const { return address_; }

    // A new connection to the bus: a client of its own, as another program would be.
    QDBusConnection connect();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    QStringList connections_;
};

} // namespace bastovin::test

/*
 * Starts a dbus-daemon on a configuration written to a temporary folder, takes the address it
 * prints, and opens connections to that address. The constructor waits until the address is known,
 * so connections can be made right after it. The destructor closes the connections before it ends
 * the daemon, and the folder with the socket goes last.
 */
#include "common/PrivateBus.h"

#include "common/Fixtures.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

namespace bastovin::test {

PrivateBus::PrivateBus()
    : folder_(std::make_unique<QTemporaryDir>())
    , daemon_(std::make_unique<QProcess>())
{
    const QString root = folder_->path();
    // Anyone may own any name and call anyone; no service directories, so nothing is started
    // on demand.
    const QString config = QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)").arg(root);
    QFile file(root + QStringLiteral("/bus.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        ADD_FAILURE() << "could not write the private bus's configuration";
        return;
    }
    // Closing flushes the text to disk before the daemon reads it.
    file.close();
    daemon_->setProcessChannelMode(QProcess::MergedChannels);
    // Without forking, the daemon stays this process's child, so the destructor can end it.
    daemon_->start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address") });
    QByteArray line;
    const bool up = waitUntil(
        [&] {
            if (daemon_->canReadLine())
                line = daemon_->readLine().trimmed();
            // A daemon that has exited ends the wait too, so a failed start is reported at once
            // and not after 15 seconds.
            return !line.isEmpty() || daemon_->state() == QProcess::NotRunning;
        },
        15000);
    if (!up || line.isEmpty()) {
        ADD_FAILURE() << "the private bus did not start: " << daemon_->readAll().toStdString();
        return;
    }
    address_ = QString::fromUtf8(line);
}

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections in a registry of its own, so they stay open until they are
    // disconnected by name.
    for (const QString& name : std::as_const(connections_))
        QDBusConnection::disconnectFromBus(name);
    if (daemon_->state() != QProcess::NotRunning) {
        daemon_->terminate();
        if (!daemon_->waitForFinished(5000)) {
            daemon_->kill();
            daemon_->waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateBus::connect()
{
    // Qt hands back the existing connection for a name already in use; a fresh UUID makes each
    // call a separate client.
    const QString name = QStringLiteral("private-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace bastovin::test

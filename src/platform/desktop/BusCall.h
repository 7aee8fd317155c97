#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

namespace bastovin {

// Sends a method call and waits for its answer without blocking the thread: the reply, or an
// error message (also without a bus, or when no one answers within `timeoutMs`).
QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QDBusMessage call, int timeoutMs = -1);

// A method call to the bus itself (org.freedesktop.DBus).
QDBusMessage busDaemonCall(const QString& method, const QVariantList& arguments);

// Whether a connection owns `name` on the bus; false without a bus.
QCoro::Task<bool> nameHasOwner(QDBusConnection bus, QString name);

// The first argument of a reply, when `reply` is one and has it.
QVariant firstReplyArgument(const QDBusMessage& reply);

} // namespace bastovin

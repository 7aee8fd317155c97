/*
 * Wraps session-bus method calls as coroutines that always end in a message, so callers check the
 * reply's type and need no separate path for a missing bus.
 */
#include "platform/desktop/BusCall.h"

#include <QDBusPendingCall>
#include <qcoro/qcorodbuspendingcall.h>

namespace bastovin {

// The arguments are taken by value because the coroutine may still be suspended after the caller's
// own objects are gone.
QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QDBusMessage call, int timeoutMs)
{
    if (!bus.isConnected())
        co_return call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session bus"));
    const QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    co_return co_await pending;
}

QDBusMessage busDaemonCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

namespace {

QDBusMessage nameHasOwnerCall(const QString& name)
{
    return busDaemonCall(QStringLiteral("NameHasOwner"), { name });
}

} // namespace

QCoro::Task<bool> nameHasOwner(QDBusConnection bus, QString name)
{
    const QDBusMessage reply = co_await callBus(bus, nameHasOwnerCall(name));
    // An error reply yields an invalid QVariant, which converts to false, so a failed question
    // counts as no owner.
    co_return firstReplyArgument(reply).toBool();
}

QVariant firstReplyArgument(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

} // namespace bastovin

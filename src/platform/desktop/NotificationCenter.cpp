/*
 * Shows file notifications through the session bus and turns clicks on them back into a path to
 * open. post() records each answered id in shown_ with the sender and the file path; the two
 * slots, fed by the service's signals, look the id up there, one to emit activated(), the other to
 * forget the entry. An id without a matching entry is ignored.
 */
#include "platform/desktop/NotificationCenter.h"

#include "platform/desktop/BusCall.h"
#include "platform/desktop/DesktopIdentity.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

namespace bastovin {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "bastovin.desktop.notifications")

QDBusMessage notificationsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(NotificationCenter::service, NotificationCenter::path,
        NotificationCenter::service, method);
}

// Servers that read markup in the body would take a file name's "<" or "&" as markup.
QString escapeMarkup(QString text)
{
    // The ampersand must go first: "a<b" becomes "a&lt;b", and replacing "&" after that would turn
    // it into "a&amp;lt;b".
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

// A notification that stays until the user acts on it; "default" is a click on its body.
QDBusMessage notifyCall(const FileNotification& notification, bool markup)
{
    QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
    const QVariantMap hints {
        { QStringLiteral("desktop-entry"), identity::applicationId },
        { QStringLiteral("category"), QStringLiteral("transfer.complete") },
    };
    // The arguments follow the order and types of the Notify method, so the explicit uint and int
    // matter for the bus signature. The 0 replaces no earlier notification. Actions are pairs of
    // key and label.
    notify << identity::displayName << uint(0) << identity::applicationId << notification.title
           << (markup ? escapeMarkup(notification.body) : notification.body)
           << QStringList { QStringLiteral("default"), QStringLiteral("Open") } << hints << int(-1);
    return notify;
}

} // namespace

NotificationCenter::NotificationCenter(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // Any sender: the id and the sender are matched against what post() was answered.
    bus_.connect(QString(), path, service, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), path, service, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint, QDBusMessage)));
}

QCoro::Task<bool> NotificationCenter::granted()
{
    return nameHasOwner(bus_, service);
}

QCoro::Task<std::optional<quint32>> NotificationCenter::post(FileNotification notification)
{
    // The object may be destroyed during a co_await, so the coroutine works on its own copy of the
    // connection and touches members only through the guarded pointer.
    const QPointer<NotificationCenter> self(this);
    const QDBusConnection bus = bus_;
    if (!co_await nameHasOwner(bus, service))
        co_return std::nullopt;

    const QDBusMessage capabilities = co_await callBus(bus, notificationsCall(QStringLiteral("GetCapabilities")));
    const bool markup
        = firstReplyArgument(capabilities).toStringList().contains(QStringLiteral("body-markup"));

    const QDBusMessage reply = co_await callBus(bus, notifyCall(notification, markup));
    const QVariant id = firstReplyArgument(reply);
    if (!id.isValid()) {
        qCInfo(lcNotifications) << "the notification service did not show the notification:"
                                << reply.errorMessage();
        co_return std::nullopt;
    }
    // If the object is gone, the id is still returned, but nothing remembers it for a click.
    if (self)
        self->shown_.insert(id.toUInt(), { reply.service(), notification.path });
    co_return id.toUInt();
}

void NotificationCenter::actionInvoked(uint id, const QString& action, const QDBusMessage& message)
{
    Q_UNUSED(action); // every action of ours opens the file
    const auto it = shown_.constFind(id);
    // Ids are only unique within one service process, so a restarted service could reuse one;
    // comparing the sender keeps an old entry from matching it. The entry stays after a click and
    // goes when the notification closes.
    if (it == shown_.constEnd() || it->sender != message.service())
        return;
    if (!QFileInfo::exists(it->path)) {
        qCInfo(lcNotifications) << "the notified file is gone:" << it->path;
        return;
    }
    emit activated(it->path);
}

void NotificationCenter::notificationClosed(uint id, uint reason, const QDBusMessage& message)
{
    Q_UNUSED(reason);
    const auto it = shown_.find(id);
    if (it != shown_.end() && it->sender == message.service())
        shown_.erase(it);
}

} // namespace bastovin

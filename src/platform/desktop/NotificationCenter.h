#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {

// A notification about a file: what it says, and the file that a click on it opens.
struct FileNotification {
    QString title;
    QString body;
    QString path;
};

// The desktop's notifications: the freedesktop notification service on the session bus.
// Nothing here blocks; a missing service or bus only means that nothing is shown.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    explicit NotificationCenter(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Notifications are allowed while a notification service runs (owns its name on the bus).
    QCoro::Task<bool> granted();

    // Shows the notification when allowed, with a "default" action (a click on it) and our
    // desktop entry. The service's id for it; no value when nothing was shown.
    QCoro::Task<std::optional<quint32>> post(FileNotification notification);

signals:
    // A notification shown by post() was clicked (whichever action) and its file exists.
    void activated(const QString& path);

private slots:
    void actionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    struct Shown {
        QString sender; // the unique bus name of the service that showed it
        QString path;
    };

    QDBusConnection bus_;
    QHash<quint32, Shown> shown_;
};

} // namespace bastovin

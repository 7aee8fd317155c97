#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {

// One instance of the program per user session. The running instance owns the application id
// as its name on the session bus and serves the freedesktop application interface; a later
// launch finds the name taken, asks that instance to come to the front, and should exit.
//
// A relaunch starts the new instance first (startSuccessor) and quits only once it runs; the
// new one, told whom it replaces, waits in the bus's queue for the name until the old one has
// gone, so it never just wakes the instance that is quitting.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        primary, // this is the one instance; later launches reach it through activateRequested
        handedOver, // another instance runs and was asked to come to the front: this one exits
        standalone, // no session bus, or no instance there answers: this one runs on its own
    };

    // The command-line option that names the process a relaunch replaces.
    static inline const QString relaunchOption = QStringLiteral("--relaunched-from");

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SingleInstance() override; // gives the name back

    // Takes the name, or hands over to the instance that holds it. With `predecessor` (the
    // process that started this one for a relaunch) it waits up to `wait` for that process to
    // give the name up; another instance, or one that never lets go, is handed over to.
    QCoro::Task<Outcome> claim(std::optional<qint64> predecessor = std::nullopt,
        std::chrono::milliseconds wait = std::chrono::seconds(45));

    // The relaunch's first half: starts `program` with `arguments` and the relaunch option
    // naming this process, and returns true once the new instance waits for the name (at
    // once when there is no bus). False when it could not start, ended, or did not reach the
    // bus within `wait`: then this instance should keep running.
    QCoro::Task<bool> startSuccessor(QString program, QStringList arguments,
        std::chrono::milliseconds wait = std::chrono::seconds(20));

    // The process named by the relaunch option, when the command line has a valid one.
    static std::optional<qint64> relaunchedFrom(const QStringList& arguments);

signals:
    // A later launch or the desktop asked this instance to come to the front.
    void activateRequested();
    // The bus gave this instance the name (after it waited in the queue).
    void nameAcquired();

private slots:
    void onNameAcquired(const QString& name);

private:
    // True once the name is ours; false when someone else holds it or the wait ran out.
    QCoro::Task<bool> waitForPredecessor(qint64 predecessor, std::chrono::milliseconds wait);

    QDBusConnection bus_;
    bool registered_ = false;
    bool owner_ = false;
    bool acquired_ = false;
};

} // namespace bastovin

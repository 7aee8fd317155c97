/*
 * Uses ownership of a bus name to decide whether this process runs as the single instance, wakes
 * another one or runs alone. claim() exports the object, requests the name and, for a relaunch,
 * waits in the bus's queue; startSuccessor() is the other side, run by the old process, which
 * polls that queue until the new process appears in it. The two meet through the command-line
 * option that carries the old process id. The object may be destroyed while claim() is suspended,
 * so its members are reached through a guarded pointer after each wait.
 */
#include "platform/desktop/SingleInstance.h"

#include "platform/desktop/ApplicationAdaptor.h"
#include "platform/desktop/BusCall.h"
#include "platform/desktop/DesktopIdentity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace bastovin {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "bastovin.desktop.instance")

// RequestName's flag and answers (D-Bus specification).
constexpr uint kDoNotQueue = 4;
// claim() treats the first and the last of these answers alike, so calling it again while the name
// is held still gives primary.
constexpr uint kPrimaryOwner = 1;
constexpr uint kInQueue = 2;
constexpr uint kAlreadyOwner = 4;

// A running instance answers at once unless its main thread hangs.
constexpr int kActivateTimeoutMs = 10000;

QDBusMessage requestNameCall(bool queue)
{
    return busDaemonCall(QStringLiteral("RequestName"), { identity::applicationId, queue ? 0u : kDoNotQueue });
}

QDBusMessage releaseNameCall()
{
    return busDaemonCall(QStringLiteral("ReleaseName"), { identity::applicationId });
}

QDBusMessage activateCall()
{
    QDBusMessage call = QDBusMessage::createMethodCall(identity::applicationId, identity::objectPath,
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap();
    return call;
}

QDBusMessage processIdCall(const QString& name)
{
    return busDaemonCall(QStringLiteral("GetConnectionUnixProcessID"), { name });
}

QDBusMessage queuedOwnersCall()
{
    return busDaemonCall(QStringLiteral("ListQueuedOwners"), { identity::applicationId });
}

// No value when the bus gives no process id, for example because the name lost its owner in the
// meantime.
QCoro::Task<std::optional<qint64>> processOf(QDBusConnection bus, QString name)
{
    const QDBusMessage reply = co_await callBus(bus, processIdCall(name));
    const QVariant pid = firstReplyArgument(reply);
    if (!pid.isValid())
        co_return std::nullopt;
    co_return pid.toLongLong();
}

// Whether process `pid` owns the name or waits for it in the bus's queue.
QCoro::Task<bool> waitsForName(QDBusConnection bus, qint64 pid)
{
    const QDBusMessage reply = co_await callBus(bus, queuedOwnersCall());
    const QStringList owners = firstReplyArgument(reply).toStringList();
    for (const QString& owner : owners)
        if (co_await processOf(bus, owner) == pid)
            co_return true;
    co_return false;
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means that it exists
// but may not be signalled by us.
bool processRuns(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The new instance's command line: the old one's, naming this process as the one it replaces.
QStringList relaunchArguments(const QStringList& arguments)
{
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // An earlier relaunch's option is dropped with its value, so they do not pile up:
        // "--relaunched-from 41 x" from process 57 becomes "x --relaunched-from 57". An option at
        // the end without a value just ends the loop.
        if (arguments[i] == SingleInstance::relaunchOption) {
            ++i;
            continue;
        }
        out << arguments[i];
    }
    out << SingleInstance::relaunchOption << QString::number(QCoreApplication::applicationPid());
    return out;
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // The adaptor is a child of this object and must exist before claim() registers the object
    // with ExportAdaptors. Subscribing here, before a name is requested, keeps the NameAcquired
    // signal from being missed.
    new ApplicationAdaptor(this);
    bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameAcquired"), this,
        SLOT(onNameAcquired(QString)));
}

SingleInstance::~SingleInstance()
{
    // The object is withdrawn before the name is released, and only what claim() really obtained
    // is undone.
    if (registered_)
        bus_.unregisterObject(identity::objectPath);
    // Handed on at once to an instance waiting in the queue.
    if (owner_)
        bus_.send(releaseNameCall());
}

QCoro::Task<SingleInstance::Outcome> SingleInstance::claim(
    std::optional<qint64> predecessor, std::chrono::milliseconds wait)
{
    const QPointer<SingleInstance> self(this);
    const QDBusConnection bus = bus_;
    if (!bus.isConnected())
        co_return Outcome::standalone;
    // Served before the name is ours, so that no call can find the name without the object.
    if (!registered_)
        registered_ = bus_.registerObject(identity::objectPath, this, QDBusConnection::ExportAdaptors);

    // A second round when the holder went away between the two steps.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Queueing is asked for only with a predecessor, so the in-queue answer below implies that
        // predecessor has a value.
        const QDBusMessage reply = co_await callBus(bus, requestNameCall(predecessor.has_value()));
        const QVariant answer = firstReplyArgument(reply);
        if (!answer.isValid() || !self) {
            qCWarning(lcInstance) << "the session bus refused our name:" << reply.errorMessage();
            co_return Outcome::standalone;
        }
        if (answer.toUInt() == kPrimaryOwner || answer.toUInt() == kAlreadyOwner) {
            self->owner_ = true;
            co_return Outcome::primary;
        }
        if (answer.toUInt() == kInQueue) {
            const bool acquired = co_await self->waitForPredecessor(*predecessor, wait);
            if (!self)
                co_return Outcome::standalone;
            if (acquired) {
                self->owner_ = true;
                co_return Outcome::primary;
            }
            // Without this the bus could still give the name to this process later, after it had
            // handed over to the other instance.
            co_await callBus(bus, releaseNameCall()); // out of the queue
        }
        const QDBusMessage activated = co_await callBus(bus, activateCall(), kActivateTimeoutMs);
        if (activated.type() == QDBusMessage::ReplyMessage)
            co_return Outcome::handedOver;
        // The second round asks without queueing: it gets the name if the holder has gone, or
        // tries once more to wake whoever holds it now.
        predecessor.reset();
    }
    qCWarning(lcInstance) << "another instance holds our name but does not answer; running on our own";
    co_return Outcome::standalone;
}

QCoro::Task<bool> SingleInstance::waitForPredecessor(qint64 predecessor, std::chrono::milliseconds wait)
{
    const QPointer<SingleInstance> self(this);
    const auto holder = co_await processOf(bus_, identity::applicationId);
    if (!self)
        co_return false;
    // The old instance may have quit while the process id was being looked up. The signal has then
    // already been emitted, and waiting for it below would run into the timeout.
    if (self->acquired_)
        co_return true;
    // Also taken when the holder's process id is unknown, since an empty optional never equals a
    // number.
    if (holder != predecessor) {
        qCInfo(lcInstance) << "the instance holding our name is not the one this relaunch replaces";
        co_return false;
    }
    // Gives no value when the wait runs out before the signal.
    const auto acquired = co_await qCoro(self.data(), &SingleInstance::nameAcquired, wait);
    if (!acquired)
        qCWarning(lcInstance) << "the instance this relaunch replaces did not quit in time";
    co_return acquired.has_value();
}

QCoro::Task<bool> SingleInstance::startSuccessor(
    QString program, QStringList arguments, std::chrono::milliseconds wait)
{
    const QDBusConnection bus = bus_;
    qint64 pid = 0;
    if (!QProcess::startDetached(program, relaunchArguments(arguments), QString(), &pid)) {
        qCWarning(lcInstance) << "could not start" << program;
        co_return false;
    }
    if (!bus.isConnected())
        co_return true;
    QElapsedTimer clock;
    clock.start();
    // Each round first checks that the process lives, then the queue, and only then the time, so a
    // live process gets at least one queue check even with a zero wait. The 50 ms pause keeps the
    // polling from flooding the bus.
    while (processRuns(pid)) {
        if (co_await waitsForName(bus, pid))
            co_return true;
        if (clock.elapsed() > wait.count())
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
    qCWarning(lcInstance) << "the new instance did not come up";
    co_return false;
}

std::optional<qint64> SingleInstance::relaunchedFrom(const QStringList& arguments)
{
    // The last occurrence counts, matching relaunchArguments(), which appends the option at the
    // end. A missing, non-numeric, zero or negative value gives no process.
    const qsizetype at = arguments.lastIndexOf(relaunchOption);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    bool ok = false;
    const qint64 pid = arguments[at + 1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

void SingleInstance::onNameAcquired(const QString& name)
{
    // The bus also announces the connection's own unique name through this signal. The flag makes
    // nameAcquired() fire at most once and lets waitForPredecessor() see an acquisition that came
    // early.
    if (name != identity::applicationId || acquired_)
        return;
    acquired_ = true;
    emit nameAcquired();
}

} // namespace bastovin

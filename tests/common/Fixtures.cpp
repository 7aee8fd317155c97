/*
 * Starts programs, windows and sound servers for tests and waits until they are ready for use.
 * Most of the waiting goes through waitUntil, which polls a condition while Qt events run.
 * Problems are recorded with ADD_FAILURE, which neither throws nor returns, so a test runs on with
 * an empty string, a zero id or an empty address. The silent server stands apart: it answers
 * clients from a thread of its own, which shares the listening socket and a wake-up pipe with the
 * object.
 */
#include "common/Fixtures.h"

#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace bastovin::test {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The timeout is not a hard bound: a condition that itself blocks, as some below
    // do, runs to its end first.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Process output and state changes reach the QProcess objects through these events;
        // without them a condition on a process might not change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that could not be started also ends up here, since waitForFinished then returns
    // false.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

FixtureProcess::FixtureProcess(const QString& name, const QStringList& arguments)
    : process_(std::make_unique<QProcess>())
{
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setReadChannel(QProcess::StandardOutput);
    process_->start(QStringLiteral(BASTOVIN_FIXTURE_DIR "/") + name, arguments);
    if (!process_->waitForStarted(10000))
        ADD_FAILURE() << "could not start " << name.toStdString();
}

FixtureProcess::~FixtureProcess()
{
    end();
}

void FixtureProcess::end()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->terminate();
    // The polite request gets five seconds; after that the program is killed, which it cannot
    // ignore.
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QByteArray FixtureProcess::waitForLine(const QByteArray& prefix, int timeoutMs)
{
    QByteArray found;
    waitUntil(
        [&] {
            // Reading stops at the first match, so the lines after it stay buffered for the next
            // call. Lines that do not match are gone for later calls too.
            while (found.isEmpty() && process_->canReadLine()) {
                const QByteArray line = process_->readLine().trimmed();
                if (line.startsWith(prefix))
                    found = line;
            }
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

QString FixtureProcess::nextLine(int timeoutMs)
{
    // The end of the program also ends the wait, so a test does not sit out the timeout for a line
    // that cannot come. What is left in the buffer is still returned, even without a line break.
    waitUntil([&] { return process_->canReadLine() || process_->state() == QProcess::NotRunning; }, timeoutMs);
    return QString::fromUtf8(process_->readLine()).trimmed();
}

void FixtureProcess::send(const QByteArray& line)
{
    process_->write(line + '\n');
}

void FixtureProcess::closeInput()
{
    process_->closeWriteChannel();
}

bool FixtureProcess::exitsCleanly(int timeoutMs)
{
    // The state comes first because exit status and exit code mean something only once the program
    // has ended.
    return waitUntil([&] { return process_->state() == QProcess::NotRunning; }, timeoutMs)
        && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

FixtureWindow::FixtureWindow(const QStringList& arguments)
    : FixtureProcess(QStringLiteral("fixture_window"), arguments)
{
    QByteArray line;
    const bool announced = waitUntil(
        [&] {
            // Output is looked at before the state, so a line from a program that has just quit is
            // still taken.
            if (process_->canReadLine())
                line = process_->readLine();
            return !line.isEmpty() || process_->state() != QProcess::Running;
        },
        15000);
    if (!announced || !line.startsWith("window ")) {
        ADD_FAILURE() << "fixture_window did not show its window: "
                      << process_->readAllStandardError().toStdString();
        return;
    }
    // The id follows the seven characters of the prefix and is read as hexadecimal: "window
    // 1a00003" gives 0x1a00003. Text that is no number gives 0.
    id_ = line.mid(7).trimmed().toUInt(nullptr, 16);

    // Managed: the window manager lists it among its clients.
    x11::Connection c;
    const bool managed = waitUntil(
        [&] {
            for (const auto& w : x11::listClientWindows(c))
                if (w.id == id_)
                    return true;
            return false;
        },
        10000);
    if (!managed)
        ADD_FAILURE() << "the window manager did not take fixture window " << hexId().toStdString();
}

PrivateSoundServer::PrivateSoundServer(const QStringList& modules)
    : folder_(std::make_unique<QTemporaryDir>())
    , process_(std::make_unique<QProcess>())
{
    const QString root = folder_->path();
    const QString socket = root + QStringLiteral("/native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Home and runtime folders all point into the temporary folder, which keeps the server away
    // from the settings and sockets of the desktop's own one.
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root);
    // No bus: two servers would claim the same name on it.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    process_->setProcessEnvironment(environment);
    // The log goes to standard error; merged with the output, it is what readAll puts into the
    // failure message below.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // With -n the default script is not loaded, so the modules are just those named here. Staying
    // in the foreground keeps the server a child of process_, which can then watch and end it.
    QStringList arguments { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
        QStringLiteral("--load=module-native-protocol-unix socket=") + socket
            + QStringLiteral(" auth-anonymous=1") };
    for (const QString& module : modules)
        arguments << QStringLiteral("--load=") + module;
    process_->start(QStringLiteral("pulseaudio"), arguments);
    address_ = QStringLiteral("unix:") + socket;
    // A started process does not yet accept clients. A pactl info that succeeds shows that the
    // socket is there and answers.
    const bool up = waitUntil(
        [&] {
            QProcess info;
            info.start(QStringLiteral("pactl"), { QStringLiteral("-s"), address_, QStringLiteral("info") });
            return info.waitForFinished(5000) && info.exitCode() == 0;
        },
        15000);
    if (!up)
        ADD_FAILURE() << "the private sound server did not start: " << process_->readAll().toStdString();
}

SilentSoundServer::SilentSoundServer()
    : folder_(std::make_unique<QTemporaryDir>())
{
    const QByteArray path = QFile::encodeName(folder_->path() + QStringLiteral("/native"));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero, hence >= and not >. Where sun_path has 108 bytes,
    // a path of 107 fits and one of 108 is refused. The zero itself comes from the cleared
    // address.
    if (path.size() >= qsizetype(sizeof(address.sun_path)) || ::pipe2(wake_, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no silent sound server";
        return;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener_, SOMAXCONN) != 0) {
        ADD_FAILURE() << "the silent sound server could not listen";
        if (listener_ >= 0)
            ::close(listener_);
        // Back to -1, so that listening() says false and the destructor does not close the
        // descriptor a second time.
        listener_ = -1;
        return;
    }
    address_ = QStringLiteral("unix:") + QFile::decodeName(path);
    // The thread starts last: it reads listener_ and wake_ without a lock, so both must be set
    // before and stay unchanged until it is joined.
    acceptor_ = std::thread([this] { acceptAll(); });
}

SilentSoundServer::~SilentSoundServer()
{
    // One byte in the pipe ends the thread's endless poll. The join comes before the descriptors
    // are closed, so that none is closed while the thread still polls it.
    if (acceptor_.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write(wake_[1], &stop, 1);
        acceptor_.join();
    }
    for (const int fd : wake_)
        if (fd >= 0)
            ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

void SilentSoundServer::acceptAll()
{
    // Every client is taken in and kept waiting: nothing is read and nothing is sent.
    std::vector<int> held;
    for (;;) {
        pollfd fds[2] = { { listener_, POLLIN, 0 }, { wake_[0], POLLIN, 0 } };
        // After an interrupted poll both revents are still 0, so the loop simply polls again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                held.push_back(client);
        }
    }
    for (const int fd : held)
        ::close(fd);
}

// The server is ended in the body, while its folder still exists; the members, and the folder with
// them, go only afterwards.
PrivateSoundServer::~PrivateSoundServer()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

bool PrivateSoundServer::running() const
{
    return process_->state() == QProcess::Running;
}

void PrivateSoundServer::kill()
{
    process_->kill();
    // Waiting here lets the state catch up, so that running() says false right after the call.
    process_->waitForFinished(5000);
}

// The name is kept as a pointer, not copied, so it must outlive this object; a string literal
// does.
ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value)
    : name_(name)
{
    if (qEnvironmentVariableIsSet(name))
        old_ = qgetenv(name);
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // An empty old_ means the variable was not set before, which differs from set but empty: the
    // first is unset again, the second gets its empty value back.
    if (old_)
        qputenv(name_, *old_);
    else
        qunsetenv(name_);
}

void FixtureWindow::minimize()
{
    x11::Connection c;
    // Two waits are nested: the request is sent, its effect is awaited for one second, and then it
    // is sent again, for about ten seconds in all. A lookup that finds no window counts as not yet
    // minimized.
    const bool offScreen = waitUntil(
        [&] {
            run(QStringLiteral("xdotool"), { QStringLiteral("windowminimize"), hexId() });
            return waitUntil(
                [&] {
                    const auto state = x11::lookupWindow(c, id_);
                    return state && !state->onScreen;
                },
                1000);
        },
        10000);
    if (!offScreen)
        ADD_FAILURE() << "fixture window " << hexId().toStdString() << " did not minimize";
}

int ownRecordStreams()
{
    const QString listing = run(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("source-outputs") });
    // The quotes on both sides belong to the pattern: without the closing one, process 12 would
    // also count the streams of process 123.
    return listing.count(QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid()));
}

QString uniqueTitle(const QString& base)
{
    // Eight hexadecimal digits of a random UUID keep the title short and a clash very unlikely.
    return base + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

} // namespace bastovin::test

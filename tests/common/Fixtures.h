#pragma once

// Helpers for tests on the test desktop: fixture programs run as processes of their own, the
// desktop's command-line tools, and waiting for something to happen.

#include "common/AwaitTask.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <thread>

namespace bastovin::test {

// Waits until `condition` holds, running Qt events meanwhile; false when `timeoutMs` passed. The
// default is generous: a loaded machine may take its time, and a condition met ends the wait.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// Runs a program of the desktop (xdotool, pactl, ...) and returns its standard output; empty
// when it fails.
QString run(const QString& program, const QStringList& arguments);

// A fixture program from bin/fixtures, ended when this object goes.
class FixtureProcess {
public:
    FixtureProcess(const QString& name, const QStringList& arguments);
    virtual ~FixtureProcess();

    qint64 pid() const { return process_->processId(); }
    bool running() const { return process_->state() == QProcess::Running; }
    // Ends the program and waits for it.
    void end();
    // The next line of its output that starts with `prefix` (the lines before it are read and
    // dropped); empty when none came within `timeoutMs`.
    QByteArray waitForLine(const QByteArray& prefix, int timeoutMs = 5000);

    // For programs that report line by line and take commands on their input: the next line
    // printed (trimmed), empty when none came within the wait; a command; the program's end.
    QString nextLine(int timeoutMs = 20000);
    void send(const QByteArray& line);
    // Closes its standard input: the program reads the end of it.
    void closeInput();
    bool exitsCleanly(int timeoutMs = 20000);

protected:
    std::unique_ptr<QProcess> process_;
};

// fixture_window: waits until the window manager manages the shown window.
class FixtureWindow : public FixtureProcess {
public:
    explicit FixtureWindow(const QStringList& arguments);

    std::uint32_t id() const { return id_; }
    QString hexId() const { return QStringLiteral("0x%1").arg(id_, 0, 16); }

    // Minimizes the window and waits until it is off screen: a window manager busy with other
    // tests' windows may need asking again.
    void minimize();

private:
    std::uint32_t id_ = 0;
};

// A sound server of the test's own, in a temporary folder, with the modules given (after the
// one that lets clients connect), ended when this object goes.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QStringList& modules);
    ~PrivateSoundServer();

    // The address for PULSE_SERVER.
    QString address() const { return address_; }
    bool running() const;
    // Ends the server at once, as a crash would.
    void kill();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QProcess> process_;
    QString address_;
};

// A sound server that takes every connection and never says a word: what a hung server looks
// like to a client. Its address is for PULSE_SERVER; the connections are held until it goes.
class SilentSoundServer {
public:
    SilentSoundServer();
    ~SilentSoundServer();
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    QString address() const { return address_; }
    bool listening() const { return listener_ >= 0; }

private:
    void acceptAll();

    std::unique_ptr<QTemporaryDir> folder_;
    QString address_;
    int listener_ = -1;
    int wake_[2] = { -1, -1 };
    std::thread acceptor_;
};

// Sets an environment variable for the life of this object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// Record streams this process holds on the sound server.
int ownRecordStreams();

// A title no other test on the shared desktop uses.
QString uniqueTitle(const QString& base);

} // namespace bastovin::test

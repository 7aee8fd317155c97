#pragma once

// Helpers for tests on the test desktop: fixture programs run as processes of their own, the
// desktop's command-line tools, and waiting for something to happen.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace bastovin::testing {

// Waits until `condition` holds, running Qt events meanwhile; false when `timeoutMs` passed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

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

protected:
    std::unique_ptr<QProcess> process_;
};

// fixture_window: waits until the window manager manages the shown window.
class FixtureWindow : public FixtureProcess {
public:
    explicit FixtureWindow(const QStringList& arguments);

    std::uint32_t id() const { return id_; }
    QString hexId() const { return QStringLiteral("0x%1").arg(id_, 0, 16); }

private:
    std::uint32_t id_ = 0;
};

// A title no other test on the shared desktop uses.
QString uniqueTitle(const QString& base);

} // namespace bastovin::testing

#pragma once

#include <QObject>
#include <csignal>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace bastovin {

// Turns the signals that ask a process to end (SIGTERM at logout or from a service manager,
// SIGINT from a terminal, SIGHUP when that terminal closes) into a Qt signal on the main thread, so they take the program's own
// quit path instead of killing it mid-recording. The handler only writes the signal's number
// into a pipe that the event loop reads. One at a time per process; the previous handlers come
// back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up (the default handling stays).
    bool isActive() const { return active_; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    int fds_[2] = { -1, -1 };
    bool active_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::pair<int, struct sigaction>> previous_;
};

} // namespace bastovin

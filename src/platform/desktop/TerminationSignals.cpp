/*
 * Carries termination signals from a signal handler into the Qt event loop. The handler writes the
 * signal number as one byte into a pipe; a socket notifier wakes readPipe(), which emits it as an
 * ordinary Qt signal. The write end is a global, so one object at a time can listen.
 */
#include "platform/desktop/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bastovin {

namespace {

Q_LOGGING_CATEGORY(lcSignals, "bastovin.desktop.signals")

// The write end for the handler; -1 while no object listens.
volatile sig_atomic_t writeEnd = -1;

extern "C" void onTerminationSignal(int number)
{
    // The handler can interrupt code that is about to read errno, so write() must not leave its
    // own value there.
    const int saved = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a request, which is all the reader needs.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// SIGHUP: the terminal the program was started from has closed.
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (writeEnd >= 0) {
        qCWarning(lcSignals) << "termination signals are already handled";
        return;
    }
    // Non-blocking matters at both ends: the handler must not hang on a full pipe, and readPipe()
    // stops when the pipe is empty.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcSignals) << "no pipe for termination signals:" << strerror(errno);
        fds_[0] = fds_[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    // Set before the handlers are installed, so that the first signal already has a pipe to go to.
    writeEnd = fds_[1];

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = true;
    for (const int number : kSignals) {
        struct sigaction old = {};
        if (::sigaction(number, &action, &old) != 0) {
            qCWarning(lcSignals) << "cannot handle signal" << number << ":" << strerror(errno);
            // One failure makes the object inactive, but handlers already installed stay and are
            // restored by the destructor.
            active_ = false;
            continue;
        }
        previous_.emplace_back(number, old);
    }
}

TerminationSignals::~TerminationSignals()
{
    // Handlers are restored before the write end is cleared and the pipe closed, and the notifier
    // goes before the descriptor it watches.
    for (const auto& [number, old] : previous_)
        ::sigaction(number, &old, nullptr);
    if (fds_[1] >= 0 && writeEnd == fds_[1])
        writeEnd = -1;
    notifier_.reset();
    for (int& fd : fds_)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[16];
    for (;;) {
        // Reads until the pipe is drained: 20 waiting bytes arrive as 16 and then 4.
        const ssize_t got = ::read(fds_[0], bytes, sizeof bytes);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            emit received(bytes[i]);
    }
}

} // namespace bastovin

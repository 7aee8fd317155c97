#include "shell/RecordingFinish.h"

#include "shell/ShellLog.h"
#include "workflow/Completion.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"

#include <QDeadlineTimer>
#include <qcoro/qcorosignal.h>

namespace bastovin::shell {

using Kind = RecorderState::Kind;

namespace {

// The stop runs to its end whether or not anyone still waits for it.
QCoro::Task<> stopThenTell(QPointer<RecorderViewModel> recorder, std::shared_ptr<Completion> stopped)
{
    try {
        co_await recorder->stop();
    } catch (const std::exception& e) {
        qCWarning(shellLog) << "finishing the recording failed:" << e.what();
    }
    stopped->finish();
}

} // namespace

QCoro::Task<bool> finishRecording(QPointer<RecorderViewModel> recorder, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (recorder) {
        const RecorderState state = recorder->state();
        if (state.isRunning()) {
            qCInfo(shellLog) << "finishing the recording first";
            auto stopped = std::make_shared<Completion>();
            detach(stopThenTell(recorder, stopped));
            // A save folder that stops answering holds the finish up: the wait has an end.
            if (!stopped->isDone() && !co_await qCoro(stopped.get(), &Completion::finished, limit)) {
                qCWarning(shellLog) << "the recording was not finished in time; what was written so far stays";
                co_return false;
            }
            co_return true;
        }
        if (!state.is(Kind::starting) && !state.is(Kind::stopping))
            co_return true;
        // A file is being made or finished: go on once it is recording (then stop it) or idle.
        const std::chrono::milliseconds remaining(deadline.remainingTime());
        if (remaining.count() <= 0)
            break;
        const auto next = co_await qCoro(recorder.data(), &RecorderViewModel::stateChanged, remaining);
        if (!next)
            break;
    }
    if (!recorder)
        co_return true;
    qCWarning(shellLog) << "the recorder did not settle in time; going on anyway";
    co_return false;
}

} // namespace bastovin::shell

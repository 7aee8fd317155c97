#include "shell/RecordingFinish.h"

#include "shell/ShellLog.h"
#include "workflow/RecorderViewModel.h"

#include <QDeadlineTimer>
#include <qcoro/qcorosignal.h>

namespace bastovin::shell {

using Kind = RecorderState::Kind;

QCoro::Task<> finishRecording(QPointer<RecorderViewModel> recorder, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (recorder) {
        const RecorderState state = recorder->state();
        if (state.isRunning()) {
            qCInfo(shellLog) << "finishing the recording first";
            try {
                co_await recorder->stop();
            } catch (const std::exception& e) {
                qCWarning(shellLog) << "finishing the recording failed:" << e.what();
            }
            co_return;
        }
        if (!state.is(Kind::starting) && !state.is(Kind::stopping))
            co_return;
        // A file is being made or finished: go on once it is recording (then stop it) or idle.
        const std::chrono::milliseconds remaining(deadline.remainingTime());
        if (remaining.count() <= 0)
            break;
        const auto next = co_await qCoro(recorder.data(), &RecorderViewModel::stateChanged, remaining);
        if (!next)
            break;
    }
    if (recorder)
        qCWarning(shellLog) << "the recorder did not settle in time; going on anyway";
}

} // namespace bastovin::shell

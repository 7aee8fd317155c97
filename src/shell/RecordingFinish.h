#pragma once

#include <QPointer>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace bastovin {
class RecorderViewModel;
}

namespace bastovin::shell {

// Before the process goes away (a quit, a relaunch): a running recording is stopped and its
// file finished; one being started or saved is waited for (at most `limit`) until it records
// (then it is stopped) or is idle. Ends at once when nothing runs or the recorder is gone.
QCoro::Task<> finishRecording(QPointer<RecorderViewModel> recorder, std::chrono::milliseconds limit);

} // namespace bastovin::shell

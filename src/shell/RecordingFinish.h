#pragma once

#include <QPointer>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace bastovin {
class RecorderViewModel;
}

namespace bastovin::shell {

// Before the process goes away (a quit, a relaunch): a running recording is stopped and its
// file finished; one being started or saved is waited for until it records (then it is
// stopped) or is idle. Each wait lasts at most `limit`. True when the recorder got there (or is
// gone); false when a start or a finish was still under way at the limit, so the file is not
// finished yet.
QCoro::Task<bool> finishRecording(QPointer<RecorderViewModel> recorder, std::chrono::milliseconds limit);

} // namespace bastovin::shell

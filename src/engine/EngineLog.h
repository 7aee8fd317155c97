#pragma once

#include <QLoggingCategory>

namespace bastovin {

// Diagnostics of the engine: what a recording's parts noticed, whether they carried on or also
// told their owner. Filtered as usual, e.g. QT_LOGGING_RULES="bastovin.engine.*.debug=false".
Q_DECLARE_LOGGING_CATEGORY(captureLog) // window streams, their sound, the window watch
Q_DECLARE_LOGGING_CATEGORY(microphoneLog)
Q_DECLARE_LOGGING_CATEGORY(cameraLog)
Q_DECLARE_LOGGING_CATEGORY(writerLog)
Q_DECLARE_LOGGING_CATEGORY(sessionLog) // starting and stopping a recording's parts

} // namespace bastovin

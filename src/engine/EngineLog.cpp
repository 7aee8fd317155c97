/*
 * Defines the engine's log categories, each once, for the declarations that other sources include.
 */
#include "engine/EngineLog.h"

namespace bastovin {

// No minimum severity is given, so debug messages are enabled unless a filter rule disables them.
Q_LOGGING_CATEGORY(captureLog, "bastovin.engine.capture")
Q_LOGGING_CATEGORY(microphoneLog, "bastovin.engine.microphone")
Q_LOGGING_CATEGORY(cameraLog, "bastovin.engine.camera")
Q_LOGGING_CATEGORY(writerLog, "bastovin.engine.writer")
Q_LOGGING_CATEGORY(sessionLog, "bastovin.engine.session")

} // namespace bastovin

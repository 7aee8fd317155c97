#pragma once

#include <QLoggingCategory>

namespace bastovin {

// Diagnostics of the recording workflow (recorder model, permissions, countdown).
Q_DECLARE_LOGGING_CATEGORY(workflowLog)

} // namespace bastovin

/*
 * Declares shellLog(), so the sources that include it share one logging category.
 */
#pragma once

#include <QLoggingCategory>

namespace bastovin::shell {

Q_DECLARE_LOGGING_CATEGORY(shellLog)

} // namespace bastovin::shell

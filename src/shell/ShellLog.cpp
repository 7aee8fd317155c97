/*
 * Defines shellLog() and names its category "bastovin.shell", the name that logging rules match.
 */
#include "shell/ShellLog.h"

namespace bastovin::shell {

Q_LOGGING_CATEGORY(shellLog, "bastovin.shell")

} // namespace bastovin::shell

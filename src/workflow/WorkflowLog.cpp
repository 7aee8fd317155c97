/*
 * Defines the workflowLog category once, under the name that logging rules match.
 */
#include "workflow/WorkflowLog.h"

namespace bastovin {

Q_LOGGING_CATEGORY(workflowLog, "bastovin.workflow")

} // namespace bastovin

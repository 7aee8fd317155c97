/*
 * Tries once per call, over an X connection that lives only for that call. A refusal or a standard
 * exception is logged, and the caller is not told.
 */
#include "workflow/DesktopWindowActivator.h"

#include "platform/x11/WindowActivation.h"
#include "workflow/WorkflowLog.h"

#include <exception>

namespace bastovin {

void DesktopWindowActivator::activate(const CaptureWindow& window)
{
    try {
        x11::Connection connection;
        if (!x11::activateWindow(connection, window.id))
            qCInfo(workflowLog) << "the X server refused to bring window" << window.id << "forward";
    } catch (const std::exception& e) {
        qCInfo(workflowLog) << "no window brought forward:" << e.what();
    }
}

} // namespace bastovin

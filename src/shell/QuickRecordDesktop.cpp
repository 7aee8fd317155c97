/*
 * Opens one X connection on a thread of its own and shares it, together with the last known answer
 * on compositing. prepare() starts the work once; connection() and composited() call it themselves
 * and wait for the result, so calling it early shortens their wait.
 */
#include "shell/QuickRecordDesktop.h"

#include "platform/x11/CompositingManager.h"
#include "platform/x11/Connection.h"
#include "shell/ShellLog.h"

#include <string>
#include <thread>

namespace bastovin::shell {

QuickRecordDesktop& QuickRecordDesktop::shared()
{
    // Never destroyed: a thread still reading may hold the connection at exit.
    static auto* desktop = new QuickRecordDesktop;
    return *desktop;
}

void QuickRecordDesktop::prepare()
{
    std::call_once(started_, [this] {
        connection_ = std::async(std::launch::async, [composited = composited_]() -> std::shared_ptr<x11::Connection> {
            try {
                auto connection = std::make_shared<x11::Connection>();
                connection->prefetch({ "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_SUPPORTING_WM_CHECK",
                    "_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                    "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_CM_S" + std::to_string(connection->screenNumber()) });
                // Stored before the connection is handed over, so the first composited() call
                // already reads a real answer.
                composited->store(x11::hasCompositingManager(*connection));
                return connection;
            } catch (const std::exception& error) {
                qCInfo(shellLog) << "the quick-record bar has no X connection:" << error.what();
                return nullptr;
            }
        }).share();
    });
}

x11::Connection* QuickRecordDesktop::connection()
{
    prepare();
    return connection_.get().get();
}

bool QuickRecordDesktop::composited()
{
    const std::shared_ptr<x11::Connection> connection = (prepare(), connection_.get());
    if (!connection)
        return false;
    // Returns the last answer while a detached thread fetches the next: a manager started between
    // two calls may show one call late. The thread holds its own shares of connection and flag.
    const bool known = composited_->load();
    std::thread([connection, composited = composited_] { composited->store(x11::hasCompositingManager(*connection)); })
        .detach();
    return known;
}

} // namespace bastovin::shell

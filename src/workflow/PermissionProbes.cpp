#include "workflow/PermissionProbes.h"

#include "engine/CaptureService.h"
#include "platform/browser/AutomationProbe.h"
#include "platform/pulse/PulseContext.h"
#include "platform/x11/InputMonitor.h"
#include "workflow/WorkflowLog.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace bastovin {

namespace {

// Whether the sound server takes us; none when it did not answer at all.
std::optional<bool> soundServerAnswers()
{
    try {
        pulse::Context context("Bastovin");
        return true;
    } catch (const pulse::PulseError& e) {
        if (e.kind() == pulse::PulseError::Kind::NoAnswer) {
            qCInfo(workflowLog) << "the sound server did not answer:" << e.what();
            return std::nullopt;
        }
        qCInfo(workflowLog) << "the sound server refused the connection:" << e.what();
        return false;
    }
}

// The connection attempt to the sound server, on a thread of its own: libpulse gives up on a
// server that never answers only after its own long timeout, and that thread waits until then.
// While one attempt to the same server still waits, a later probe waits on it rather than
// leave another thread behind.
std::shared_future<std::optional<bool>> soundServerAttempt()
{
    static std::mutex mutex;
    static std::shared_future<std::optional<bool>> pending;
    static std::string pendingServer;
    const char* named = std::getenv("PULSE_SERVER");
    const std::string server = named ? named : "";
    std::lock_guard lock(mutex);
    if (pending.valid() && pendingServer == server
        && pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return pending;
    std::packaged_task<std::optional<bool>()> attempt(&soundServerAnswers);
    pending = attempt.get_future().share();
    pendingServer = server;
    std::thread(std::move(attempt)).detach();
    return pending;
}

} // namespace

AccessStatus cameraStatusFromChecks(const std::vector<int>& results)
{
    for (const int error : results)
        if (error != EACCES && error != EPERM)
            return AccessStatus::authorized;
    return results.empty() ? AccessStatus::authorized : AccessStatus::denied;
}

SystemPermissionProbes::SystemPermissionProbes(QString deviceFolder, std::chrono::milliseconds soundServerWait)
    : deviceFolder_(std::move(deviceFolder))
    , soundServerWait_(soundServerWait)
{
}

bool SystemPermissionProbes::screenCapture()
{
    return CaptureService::canCapture();
}

AccessStatus SystemPermissionProbes::microphone()
{
    const std::shared_future<std::optional<bool>> answered = soundServerAttempt();
    if (answered.wait_for(soundServerWait_) != std::future_status::ready || !answered.get()) {
        qCInfo(workflowLog) << "the sound server did not answer in time";
        return AccessStatus::unknown;
    }
    return *answered.get() ? AccessStatus::authorized : AccessStatus::denied;
}

AccessStatus SystemPermissionProbes::camera()
{
    static const QRegularExpression node(QStringLiteral("^video[0-9]+$"));
    std::vector<int> results;
    const QStringList names = QDir(deviceFolder_).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!node.match(name).hasMatch())
            continue;
        // The kernel's check of the node's owner, group, mode and access list; the device
        // itself is not opened.
        const QByteArray path = QFile::encodeName(deviceFolder_ + QLatin1Char('/') + name);
        results.push_back(::access(path.constData(), R_OK | W_OK) == 0 ? 0 : errno);
    }
    return cameraStatusFromChecks(results);
}

bool SystemPermissionProbes::inputMonitoring()
{
    return x11::InputMonitor::available();
}

bool SystemPermissionProbes::automation()
{
    return browser::automationAllowed();
}

QCoro::Task<bool> SystemPermissionProbes::promptMicrophone()
{
    // Nothing here asks the user, and no probe of this desktop is ever undecided.
    co_return false;
}

QCoro::Task<bool> SystemPermissionProbes::promptCamera()
{
    co_return false;
}

} // namespace bastovin

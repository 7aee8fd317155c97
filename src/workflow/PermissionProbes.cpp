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
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

namespace bastovin {

namespace {

bool soundServerAnswers()
{
    try {
        pulse::Context context("Bastovin");
        return true;
    } catch (const pulse::PulseError& e) {
        qCInfo(workflowLog) << "the sound server did not answer:" << e.what();
        return false;
    }
}

} // namespace

AccessStatus cameraStatusFromOpens(const std::vector<int>& results)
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
    // The connection runs on a thread of its own so that a server that never answers cannot
    // hold the main thread for longer than the wait; that thread ends when libpulse gives up.
    std::packaged_task<bool()> probe(&soundServerAnswers);
    std::future<bool> answered = probe.get_future();
    std::thread(std::move(probe)).detach();
    if (answered.wait_for(soundServerWait_) != std::future_status::ready)
        return AccessStatus::denied;
    return answered.get() ? AccessStatus::authorized : AccessStatus::denied;
}

AccessStatus SystemPermissionProbes::camera()
{
    static const QRegularExpression node(QStringLiteral("^video[0-9]+$"));
    std::vector<int> results;
    const QStringList names = QDir(deviceFolder_).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!node.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(deviceFolder_ + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            results.push_back(0);
        } else {
            results.push_back(errno);
        }
    }
    return cameraStatusFromOpens(results);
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
    // Nothing here asks the user; the answer is what the server allows now.
    co_return microphone() == AccessStatus::authorized;
}

QCoro::Task<bool> SystemPermissionProbes::promptCamera()
{
    co_return camera() == AccessStatus::authorized;
}

} // namespace bastovin

/*
 * Reads what the desktop session permits on a single worker thread and turns the answers into
 * properties that observers can follow. A plain helper packs a read into a job, and a coroutine
 * awaits its future and stores the result through the setters, which signal changes. The device
 * requests read first, prompt only while the status is undecided, then read again. An awaiting
 * coroutine can outlast the service, so each one checks a QPointer before it touches members
 * again. Settings pages and relaunching go through injected interfaces instead of the probes.
 */
#include "workflow/PermissionService.h"

#include "platform/NamedThreadPool.h"
#include "workflow/Detach.h"
#include "workflow/ObservedProperty.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace texts = workflow::texts;

// What one read found; the devices only when it covered them.
struct PermissionReading {
    bool screen = false;
    std::optional<AccessStatus> microphone;
    std::optional<AccessStatus> camera;
    bool input = false;
    bool automation = false;
};

namespace {

const QString kPrivacyScheme = QStringLiteral("x-apple.systempreferences");

// The one thread every probe runs on: reads never overlap and come back in the order asked.
QThreadPool& probeThread()
{
    static NamedThreadPool pool(QStringLiteral("permission-probes"), 1);
    return pool;
}

// Runs a job of the probes on the probe thread; a stand-in that answers at once answers here.
template <typename Job> auto ask(const IPermissionProbes& probes, Job job) -> QFuture<decltype(job())>
{
    if (probes.answersAtOnce())
        return QtFuture::makeReadyFuture(job());
    return QtConcurrent::run(&probeThread(), std::move(job));
}

// The jobs for the probe thread. Made outside the coroutines: lambdas made inside a coroutine
// body do not keep their captures safely with this compiler.
QFuture<PermissionReading> readStates(std::shared_ptr<IPermissionProbes> probes, PermissionService::Scope scope)
{
    // The reference is taken before the move: arguments are evaluated in no fixed order, so
    // passing *probes beside a lambda that moves probes could dereference an empty pointer. The
    // object stays alive because the job owns the moved pointer.
    const IPermissionProbes& asked = *probes;
    return ask(asked, [probes = std::move(probes), scope] {
        PermissionReading reading;
        reading.screen = probes->screenCapture();
        if (scope == PermissionService::Scope::everything) {
            reading.microphone = probes->microphone();
            reading.camera = probes->camera();
        }
        reading.input = probes->inputMonitoring();
        reading.automation = probes->automation();
        return reading;
    });
}

QFuture<AccessStatus> readDevice(std::shared_ptr<IPermissionProbes> probes, AccessStatus (IPermissionProbes::*read)())
{
    const IPermissionProbes& asked = *probes;
    return ask(asked, [probes = std::move(probes), read] { return (*probes.*read)(); });
}

QFuture<bool> askForScreen(std::shared_ptr<IPermissionProbes> probes)
{
    const IPermissionProbes& asked = *probes;
    // The second probe runs only when the request returns false, so access that is already there
    // still counts: request false and screenCapture true give true. Both run in one job, so no
    // other queued read comes between them.
    return ask(asked, [probes = std::move(probes)] { return probes->requestScreenCapture() || probes->screenCapture(); });
}

} // namespace

PermissionService::PermissionService(std::shared_ptr<IPermissionProbes> probes,
    std::shared_ptr<IUrlOpener> opener, std::shared_ptr<IRelauncher> relauncher, QObject* parent)
    : QObject(parent)
    , probes_(std::move(probes))
    , opener_(std::move(opener))
    , relauncher_(std::move(relauncher))
{
    refresh(Scope::everything);
}

std::unique_ptr<PermissionService> PermissionService::forDesktop(std::function<void()> requestQuit, QObject* parent)
{
    return std::make_unique<PermissionService>(std::make_shared<SystemPermissionProbes>(),
        std::make_shared<DesktopUrlOpener>(), std::make_shared<ProcessRelauncher>(std::move(requestQuit)), parent);
}

void PermissionService::setScreenGranted(bool granted)
{
    setObserved(this, screenGranted_, granted, &PermissionService::screenGrantedChanged);
}

void PermissionService::setCaptureDenied(bool denied)
{
    setObserved(this, captureDenied_, denied, &PermissionService::captureDeniedChanged);
}

void PermissionService::setCameraStatus(AccessStatus status)
{
    setObserved(this, cameraStatus_, status, &PermissionService::cameraStatusChanged);
}

void PermissionService::setInputMonitoringGranted(bool granted)
{
    setObserved(this, inputMonitoringGranted_, granted, &PermissionService::inputMonitoringGrantedChanged);
}

void PermissionService::setMicStatus(AccessStatus status)
{
    setObserved(this, micStatus_, status, &PermissionService::micStatusChanged);
}

void PermissionService::setAutomationGranted(bool granted)
{
    setObserved(this, automationGranted_, granted, &PermissionService::automationGrantedChanged);
}

// The task is detached, so the caller is not told when it ends. Calls are not merged: two in quick
// succession make two reads and publish twice.
void PermissionService::refresh(Scope scope)
{
    detach(reread(scope));
}

QCoro::Task<> PermissionService::reread(Scope scope)
{
    QPointer<PermissionService> self(this);
    // The job gets its own copy of the shared pointer, so a read in progress survives the
    // service's destruction; the QPointer check then drops its result.
    auto reading = readStates(probes_, scope);
    const PermissionReading found = co_await reading;
    if (self)
        self->publish(found);
}

void PermissionService::publish(const PermissionReading& reading)
{
    setScreenGranted(reading.screen);
    // A session read leaves both devices without a value, and the last known status then stays
    // instead of falling back to unknown.
    if (reading.microphone)
        setMicStatus(*reading.microphone);
    if (reading.camera)
        setCameraStatus(*reading.camera);
    setInputMonitoringGranted(reading.input);
    setAutomationGranted(reading.automation);
}

QCoro::Task<bool> PermissionService::requestScreenAccess()
{
    QPointer<PermissionService> self(this);
    auto asked = askForScreen(probes_);
    const bool granted = co_await asked;
    if (self)
        self->setScreenGranted(granted);
    co_return granted;
}

// Camera and microphone share this and differ only in the three member pointers. From
// notDetermined, the caller gets the prompt's own answer, while the stored status comes from the
// second read. Any other status is stored as read and answered without a prompt: denied gives
// false, unknown gives true.
QCoro::Task<bool> PermissionService::request(AccessStatus (IPermissionProbes::*read)(),
    QCoro::Task<bool> (IPermissionProbes::*prompt)(), void (PermissionService::*store)(AccessStatus))
{
    QPointer<PermissionService> self(this);
    // Kept in the coroutine frame because the prompt and the second read need the probes after a
    // suspension, when the service and its probes_ may be gone.
    auto probes = probes_;
    auto first = readDevice(probes, read);
    const AccessStatus status = co_await first;
    if (status == AccessStatus::notDetermined) {
        const bool granted = co_await(*probes.*prompt)();
        auto again = readDevice(probes, read);
        const AccessStatus after = co_await again;
        if (self)
            (self->*store)(after);
        co_return granted;
    }
    if (self)
        (self->*store)(status);
    // Only a real answer refuses: a probe that got none leaves it to the start itself.
    co_return status != AccessStatus::denied && status != AccessStatus::restricted;
}

QCoro::Task<bool> PermissionService::requestCamera()
{
    return request(&IPermissionProbes::camera, &IPermissionProbes::promptCamera, &PermissionService::setCameraStatus);
}

QCoro::Task<bool> PermissionService::requestMicrophone()
{
    return request(
        &IPermissionProbes::microphone, &IPermissionProbes::promptMicrophone, &PermissionService::setMicStatus);
}

void PermissionService::openSettings(const QString& urlString)
{
    if (urlString.isEmpty())
        return;
    const QUrl url(urlString, QUrl::StrictMode);
    // Strict parsing still accepts a relative text such as "help/page", which has no scheme to
    // choose a handler by.
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    if (url.scheme() != kPrivacyScheme) {
        opener_->openUrl(url);
        return;
    }
    const SettingsLink* link = settingsLinkFor(urlString);
    if (!link) {
        qCInfo(workflowLog) << "no settings for" << url.query();
        return;
    }
    // Panels are tried in table order until one is both found and started. An empty path or a
    // failed start moves on to the next, so the help appears only when none worked.
    for (const SettingsPanel& panel : link->panels) {
        const QString path = opener_->findProgram(panel.program);
        if (!path.isEmpty() && opener_->startProgram(path, panel.arguments))
            return;
    }
    opener_->showHelp(link->helpTitle, link->helpText);
}

void PermissionService::relaunch()
{
    QString error;
    // The new instance comes first: quitting before it has started could leave the user with none
    // running.
    if (!relauncher_->startNewInstance(error)) {
        qCWarning(workflowLog) << "could not start a new instance:" << error;
        emit relaunchFailed(texts::relaunchFailedTitle, texts::relaunchFailedMessage(error));
        return;
    }
    post(this, [relauncher = relauncher_] { relauncher->requestQuit(); });
}

} // namespace bastovin

#include "workflow/PermissionService.h"

#include "workflow/Detach.h"
#include "workflow/ObservedProperty.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QPointer>
#include <QUrl>

namespace bastovin {

namespace texts = workflow::texts;

namespace {

const QString kPrivacyScheme = QStringLiteral("x-apple.systempreferences");

} // namespace

PermissionService::PermissionService(std::shared_ptr<IPermissionProbes> probes,
    std::shared_ptr<IUrlOpener> opener, std::shared_ptr<IRelauncher> relauncher, QObject* parent)
    : QObject(parent)
    , probes_(std::move(probes))
    , opener_(std::move(opener))
    , relauncher_(std::move(relauncher))
{
    screenGranted_ = probes_->screenCapture();
    cameraStatus_ = probes_->camera();
    inputMonitoringGranted_ = probes_->inputMonitoring();
    micStatus_ = probes_->microphone();
    automationGranted_ = probes_->automation();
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

void PermissionService::refresh()
{
    setScreenGranted(probes_->screenCapture());
    setMicStatus(probes_->microphone());
    setCameraStatus(probes_->camera());
    setInputMonitoringGranted(probes_->inputMonitoring());
    setAutomationGranted(probes_->automation());
}

bool PermissionService::requestScreenAccess()
{
    setScreenGranted(probes_->requestScreenCapture() || probes_->screenCapture());
    return screenGranted_;
}

QCoro::Task<bool> PermissionService::request(AccessStatus (IPermissionProbes::*read)(),
    QCoro::Task<bool> (IPermissionProbes::*prompt)(), void (PermissionService::*store)(AccessStatus))
{
    QPointer<PermissionService> self(this);
    auto probes = probes_;
    const AccessStatus status = (*probes.*read)();
    if (status == AccessStatus::notDetermined) {
        const bool granted = co_await(*probes.*prompt)();
        if (self)
            (self->*store)((*probes.*read)());
        co_return granted;
    }
    (this->*store)(status == AccessStatus::authorized ? status : (*probes.*read)());
    co_return status == AccessStatus::authorized;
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
    if (!relauncher_->startNewInstance(error)) {
        qCWarning(workflowLog) << "could not start a new instance:" << error;
        emit relaunchFailed(texts::relaunchFailedTitle, texts::relaunchFailedMessage(error));
        return;
    }
    post(this, [relauncher = relauncher_] { relauncher->requestQuit(); });
}

} // namespace bastovin

#pragma once

#include "workflow/PermissionProbes.h"
#include "workflow/Relaunch.h"
#include "workflow/SettingsLinks.h"

#include <QObject>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace bastovin {

struct PermissionReading;

// What this session allows the recorder: window capture, the microphone, the camera, global
// input and the browser's tabs. Main thread only; each property tells its observers only of a
// real change. The probes themselves run on a thread of their own, one read after the other,
// and their answers are published here as they come: nothing here waits on the main thread.
// Until the first read has come, capture and input count as allowed (so no warning flashes at
// launch) and the microphone and camera as unknown. Nothing here throws.
class PermissionService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool screenGranted READ screenGranted NOTIFY screenGrantedChanged)
    Q_PROPERTY(bool captureDenied READ captureDenied WRITE setCaptureDenied NOTIFY captureDeniedChanged)
    Q_PROPERTY(AccessStatus cameraStatus READ cameraStatus NOTIFY cameraStatusChanged)
    Q_PROPERTY(bool inputMonitoringGranted READ inputMonitoringGranted NOTIFY inputMonitoringGrantedChanged)
    Q_PROPERTY(AccessStatus micStatus READ micStatus NOTIFY micStatusChanged)
    Q_PROPERTY(bool automationGranted READ automationGranted NOTIFY automationGrantedChanged)
public:
    // What a read covers. The microphone and the camera are read only at a start (by the
    // requests) and for the Settings page; the session's states on every window listing.
    enum class Scope {
        session, // window capture, input monitoring, the browser's reach
        everything, // and the microphone and the camera
    };

    // Starts reading every state.
    PermissionService(std::shared_ptr<IPermissionProbes> probes, std::shared_ptr<IUrlOpener> opener,
        std::shared_ptr<IRelauncher> relauncher, QObject* parent = nullptr);
    // The desktop's probes, opener and relauncher; `requestQuit` is the shell's quit path.
    static std::unique_ptr<PermissionService> forDesktop(
        std::function<void()> requestQuit = {}, QObject* parent = nullptr);

    bool screenGranted() const { return screenGranted_; }
    // The last window listing was refused for lack of permission. Set and cleared only by the
    // window refresh.
    bool captureDenied() const { return captureDenied_; }
    AccessStatus cameraStatus() const { return cameraStatus_; }
    bool inputMonitoringGranted() const { return inputMonitoringGranted_; }
    AccessStatus micStatus() const { return micStatus_; }
    // The program can reach the browser's tabs (see IPermissionProbes::automation).
    bool automationGranted() const { return automationGranted_; }

    void setCaptureDenied(bool denied);

    // Reads screen capture, (the microphone, the camera,) input monitoring and the browser's
    // reach again, in this order, and publishes them when they come; captureDenied stays as it
    // is. Returns at once.
    void refresh(Scope scope = Scope::session);
    // The same, resuming once what it read is published.
    QCoro::Task<> reread(Scope scope = Scope::session);
    // The new screenGranted.
    QCoro::Task<bool> requestScreenAccess();
    // Whether the camera (microphone) may be used now: false only for a real refusal (denied
    // or restricted, given at once without asking), not for a probe that got no answer
    // (unknown: the start then finds out for itself). Asks the user only when the status is
    // not yet determined.
    QCoro::Task<bool> requestCamera();
    QCoro::Task<bool> requestMicrophone();

    // Opens one of the settingslinks keys through the fixed table, or any other valid URL
    // through the desktop. An empty or invalid string, or a privacy link not in the table,
    // does nothing.
    void openSettings(const QString& urlString);

    // Starts a new instance of the program and then quits this one. When the new one cannot be
    // started this one keeps running and tells relaunchFailed.
    void relaunch();

signals:
    void screenGrantedChanged(bool granted);
    void captureDeniedChanged(bool denied);
    void cameraStatusChanged(AccessStatus status);
    void inputMonitoringGrantedChanged(bool granted);
    void micStatusChanged(AccessStatus status);
    void automationGrantedChanged(bool granted);
    // For a dialog: the title and the message.
    void relaunchFailed(const QString& title, const QString& message);

private:
    void publish(const PermissionReading& reading);
    void setScreenGranted(bool granted);
    void setCameraStatus(AccessStatus status);
    void setInputMonitoringGranted(bool granted);
    void setMicStatus(AccessStatus status);
    void setAutomationGranted(bool granted);
    // A camera or microphone request: read the status, ask only while undecided, keep what is
    // read.
    QCoro::Task<bool> request(AccessStatus (IPermissionProbes::*read)(),
        QCoro::Task<bool> (IPermissionProbes::*prompt)(), void (PermissionService::*store)(AccessStatus));

    std::shared_ptr<IPermissionProbes> probes_;
    std::shared_ptr<IUrlOpener> opener_;
    std::shared_ptr<IRelauncher> relauncher_;

    bool screenGranted_ = true;
    bool captureDenied_ = false;
    AccessStatus cameraStatus_ = AccessStatus::unknown;
    bool inputMonitoringGranted_ = true;
    AccessStatus micStatus_ = AccessStatus::unknown;
    bool automationGranted_ = false;
};

} // namespace bastovin

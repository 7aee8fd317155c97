#pragma once

#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

// Whether the program may use a device, in the four answers the permission model knows.
// This system never asks the user, so `notDetermined` is only ever told by a probe that can.
enum class AccessStatus { notDetermined, restricted, denied, authorized };

// What the session allows, read afresh on every call. Each call is quick; none asks the user
// anything unless it is one of the prompts.
class IPermissionProbes {
public:
    virtual ~IPermissionProbes() = default;

    // Windows can be captured: an X display with the Composite extension.
    virtual bool screenCapture() = 0;
    // Asks for screen capture; here the same as reading it again.
    virtual bool requestScreenCapture() { return screenCapture(); }
    virtual AccessStatus microphone() = 0;
    virtual AccessStatus camera() = 0;
    // Global keys and clicks can be watched: XInput 2 on an X11 session.
    virtual bool inputMonitoring() = 0;
    // The browser's tabs can be reached: a Chromium-family browser runs with its debugging
    // endpoint open (what a tab listing refuses as "not allowed" otherwise).
    virtual bool automation() = 0;

    // The user's answer to a prompt, for a status that is notDetermined.
    virtual QCoro::Task<bool> promptMicrophone() = 0;
    virtual QCoro::Task<bool> promptCamera() = 0;
};

// The probes of this desktop.
//  - screen capture: CaptureService::canCapture;
//  - microphone: the sound server answers (authorized, also with no microphone at all, so a
//    start then reports that none was found); no answer or a refusal: denied;
//  - camera: a video device opens, or there is none (authorized; a start then reports that none
//    was found); every device refusing this user: denied;
//  - input monitoring: XInput 2 on an X11 session;
//  - automation: a Chromium-family browser offers its debugging endpoint (read from the
//    process files; no browser is talked to).
class SystemPermissionProbes final : public IPermissionProbes {
public:
    // A sound server that takes longer than this to answer counts as not answering: the probe
    // runs on the main thread.
    static constexpr std::chrono::milliseconds kSoundServerWait { 1000 };

    explicit SystemPermissionProbes(
        QString deviceFolder = QStringLiteral("/dev"), std::chrono::milliseconds soundServerWait = kSoundServerWait);

    bool screenCapture() override;
    AccessStatus microphone() override;
    AccessStatus camera() override;
    bool inputMonitoring() override;
    bool automation() override;
    QCoro::Task<bool> promptMicrophone() override;
    QCoro::Task<bool> promptCamera() override;

private:
    QString deviceFolder_;
    std::chrono::milliseconds soundServerWait_;
};

// The camera's status from trying to open each video device: 0 for a device that opened,
// else the errno of the failed open. No device, or one that opened or failed for another
// reason than permission (busy, say): authorized. Every device refused (EACCES, EPERM): denied.
AccessStatus cameraStatusFromOpens(const std::vector<int>& results);

} // namespace bastovin

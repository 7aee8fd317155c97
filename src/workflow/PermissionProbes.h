#pragma once

#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

// Whether the program may use a device. This system never asks the user, so `notDetermined` is
// only ever told by a probe that can. `unknown`: the probe got no answer in time (a sound
// server that hangs); that is not a refusal.
enum class AccessStatus { notDetermined, restricted, denied, authorized, unknown };

// What the session allows, read afresh on every call. A call may wait (on the X server, the
// sound server, the process files), so the permission service makes them off the main thread,
// one at a time; none asks the user anything unless it is one of the prompts.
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

    // Whether every call returns at once, so the service may ask on its own thread: only a
    // stand-in does. The desktop's probes wait on servers and are asked on a thread of their own.
    virtual bool answersAtOnce() const { return false; }
};

// The probes of this desktop.
//  - screen capture: CaptureService::canCapture;
//  - microphone: the sound server answers (authorized, also with no microphone at all, so a
//    start then reports that none was found); no server or a refusal: denied; no answer within
//    the wait: unknown;
//  - camera: this user may read and write a video device node, or there is none (authorized; a
//    start then reports that none was found); every node closed to this user: denied. The
//    nodes' owner, group, mode and access list decide; no device is opened (which would wake
//    a sleeping USB camera);
//  - input monitoring: XInput 2 on an X11 session;
//  - automation: a Chromium-family browser offers its debugging endpoint (read from the
//    process files in one pass for every family; no browser is talked to).
class SystemPermissionProbes final : public IPermissionProbes {
public:
    // A sound server that takes longer than this to answer counts as not answering (the status
    // is unknown, not denied). A start waits this long at most.
    static constexpr std::chrono::milliseconds kSoundServerWait { 2000 };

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

// The camera's status from checking each video device node for reading and writing: 0 for a
// node this user may use, else the errno of the check. No device, or one that may be used or
// failed for another reason than permission: authorized. Every node refused (EACCES, EPERM):
// denied.
AccessStatus cameraStatusFromChecks(const std::vector<int>& results);

} // namespace bastovin

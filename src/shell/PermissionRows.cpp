/*
 * Turns the permission service's answers into finished rows of text and button flags.
 * permissionRows reduces each permission to a Look, which decides both the status text and, for
 * three of the rows, whether a request is offered; row then joins the caption and adds the
 * settings button when the given check finds a panel for the link. installedSettingsPanel fits
 * that check and answers from the link table and the programs found on the search path. Nothing is
 * kept between calls, so a changed state or setting shows once the rows are built again.
 */
#include "shell/PermissionRows.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/SettingsTexts.h"
#include "workflow/PermissionService.h"
#include "workflow/SettingsLinks.h"

#include <QStandardPaths>

namespace bastovin::shell {

namespace texts = settingstexts;

namespace {

using Look = PermissionRow::Look;

QString statusText(Look look)
{
    // No default label, so a compiler that checks enum switches can point out a Look added later;
    // until it gets a case it reads as not allowed.
    switch (look) {
    case Look::allowed:
        return texts::allowed;
    case Look::notAsked:
        return texts::notAsked;
    case Look::noAnswer:
        return texts::noAnswer;
    case Look::notAllowed:
        break;
    }
    return texts::notAllowed;
}

Look lookOf(AccessStatus status)
{
    switch (status) {
    case AccessStatus::authorized:
        return Look::allowed;
    case AccessStatus::notDetermined:
        return Look::notAsked;
    case AccessStatus::unknown:
        return Look::noAnswer;
    case AccessStatus::denied:
    case AccessStatus::restricted:
        break;
    }
    return Look::notAllowed;
}

PermissionRow row(PermissionRow::Kind kind, const QString& name, Look look, const QString& reason, int buttons,
    const QString& link, const SettingsPanelCheck& hasPanel)
{
    // An empty std::function counts as no panel, since calling it would throw. The flag joins
    // those the caller chose: request (1) becomes 3.
    if (hasPanel && hasPanel(link))
        buttons |= PermissionRow::openSettings;
    return { kind, name, look, statusText(look) + texts::statusSeparator + reason, buttons, link };
}

} // namespace

bool installedSettingsPanel(const QString& link)
{
    const SettingsLink* entry = settingsLinkFor(link);
    if (!entry)
        return false;
    for (const SettingsPanel& panel : entry->panels)
        if (!QStandardPaths::findExecutable(panel.program).isEmpty())
            return true;
    return false;
}

std::vector<PermissionRow> permissionRows(
    const PermissionService& service, const SettingsStore& settings, const SettingsPanelCheck& hasPanel)
{
    using Kind = PermissionRow::Kind;
    // A grant is not enough by itself: a denied capture turns the row to not allowed, and its
    // buttons go from relaunch (4) to request and relaunch (5).
    const Look screen = service.screenGranted() && !service.captureDenied() ? Look::allowed : Look::notAllowed;
    const Look mic = lookOf(service.micStatus());
    const Look camera = lookOf(service.cameraStatus());
    const Look input = service.inputMonitoringGranted() ? Look::allowed : Look::notAllowed;
    // Asking reads the state afresh: offered while undecided or unanswered.
    const auto requestWhenUndecided
        = [](Look look) { return look == Look::notAsked || look == Look::noAnswer ? PermissionRow::request : 0; };

    return {
        row(Kind::screen, texts::screenRow, screen, texts::screenReason,
            (screen == Look::allowed ? 0 : PermissionRow::request) | PermissionRow::relaunch,
            settingslinks::screenCapture, hasPanel),
        row(Kind::microphone, texts::microphoneRow, mic,
            settings.boolValue(keys::micEnabled) ? texts::micNeeded : texts::micOptional, requestWhenUndecided(mic),
            settingslinks::microphone, hasPanel),
        row(Kind::camera, texts::cameraRow, camera,
            settings.boolValue(keys::webcamEnabled) ? texts::cameraNeeded : texts::cameraOptional,
            requestWhenUndecided(camera), settingslinks::camera, hasPanel),
        // Asking again is offered even when allowed: it reads the state afresh.
        row(Kind::inputMonitoring, texts::inputRow, input,
            settings.boolValue(keys::showKeystrokes) ? texts::inputNeeded : texts::inputOptional,
            PermissionRow::request, settingslinks::inputMonitoring, hasPanel),
    };
}

} // namespace bastovin::shell

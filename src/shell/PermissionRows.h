#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace bastovin {
class PermissionService;
class SettingsStore;
} // namespace bastovin

namespace bastovin::shell {

// One row of the Settings page's Permissions section, as shown.
struct PermissionRow {
    enum class Kind { screen, microphone, camera, inputMonitoring };
    enum class Look { allowed, notAsked, notAllowed, noAnswer };
    enum Button { request = 1, openSettings = 2, relaunch = 4 };

    Kind kind;
    QString name;
    Look look;
    QString caption; // "status · reason"
    int buttons = 0; // Button flags
    QString settingsLink; // the settingslinks key "Open Settings" opens

    friend bool operator==(const PermissionRow&, const PermissionRow&) = default;
};

// Whether the desktop has a settings panel for a settingslinks key ("Open Settings" is offered
// only then).
using SettingsPanelCheck = std::function<bool(const QString& link)>;
// A panel of the link table whose program is installed.
bool installedSettingsPanel(const QString& link);

// The four rows (screen, microphone, camera, input monitoring) for the service's state and the
// settings that say which permissions are needed.
std::vector<PermissionRow> permissionRows(
    const PermissionService& service, const SettingsStore& settings, const SettingsPanelCheck& hasPanel);

} // namespace bastovin::shell

#pragma once

#include "shell/AppVersion.h"
#include "shell/SettingsRows.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace bastovin::ui {
class SegmentedPicker;
class ToggleSwitch;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin::shell {

class UpdateManager;

// The Settings page's "Updates" section: the version, when the last check finished, the
// automatic check (and automatic install, where the checker allows it), the channel and the
// check on request, all following the update manager live. Without a manager (or a feed) it
// shows the version and says that this build cannot check.
class UpdateSection : public SettingsSection {
    Q_OBJECT
public:
    // The version shown is the manager's when there is one.
    UpdateSection(UpdateManager* manager, AppVersion version, QWidget* parent = nullptr);

    // "2.1 (build 42)".
    QString versionText() const;
    // "Never", or the date abbreviated and the time short, in the user's locale.
    static QString lastCheckedText(const std::optional<QDateTime>& date);
    // The note under the channel picker, by the running version (not the channel).
    static QString channelNote(const QString& runningVersion);

private:
    void render();

    UpdateManager* manager_;
    AppVersion version_;
    QLabel* lastChecked_ = nullptr;
    ui::ToggleSwitch* automaticChecks_ = nullptr;
    ui::ToggleSwitch* automaticInstall_ = nullptr;
    ui::SegmentedPicker* channel_ = nullptr;
    QPushButton* check_ = nullptr;
};

} // namespace bastovin::shell

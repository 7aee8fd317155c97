#pragma once

#include "shell/AppVersion.h"
#include "shell/PermissionRows.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace bastovin::ui {
class SegmentedPicker;
class ToggleSwitch;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin::shell {

class AppModel;
class SymbolNote;
class UpdateManager;

// The Settings page: every preference, each control writing its key at once and following
// changes made anywhere else, the permissions with their actions, the update checker and the
// version. The save folder's state is read again each time the page is shown.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        // Asks the user for a folder, starting in `current`, and calls back with it (not with a
        // cancel).
        std::function<void(QWidget* parent, const QString& current, std::function<void(const QString& folder)> chosen)>
            chooseFolder;
        SettingsPanelCheck hasSettingsPanel = installedSettingsPanel;
        AppVersion version = AppVersion::current();

        static Environment standard();
    };

    SettingsPage(AppModel& model, UpdateManager* updates, Environment environment = Environment::standard(),
        QWidget* parent = nullptr);

    // The folder row, the warning under it and whether Reset is offered, read afresh, after
    // the permissions are read again.
    void loadFolderState();
    void chooseFolder();
    void resetFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildOutput();
    QWidget* buildRecording();
    QWidget* buildShortcuts();
    QWidget* buildAfterRecording();
    QWidget* buildPermissions();
    QWidget* buildAbout();
    void refreshFolder();
    void renderBitrate();
    void renderHotKeys();
    void renderPermissions();

    AppModel& model_;
    UpdateManager* updates_;
    Environment environment_;

    QLabel* folderPath_ = nullptr;
    QPushButton* resetFolder_ = nullptr;
    SymbolNote* folderWarning_ = nullptr;
    QWidget* customRow_ = nullptr;
    ui::ToneLabel* estimate_ = nullptr;
    QWidget* hotKeyPicker_ = nullptr;
    SymbolNote* hotKeyProblem_ = nullptr;
    QWidget* quickHotKeyPicker_ = nullptr;
    SymbolNote* quickHotKeyProblem_ = nullptr;
    SymbolNote* hardReloadNote_ = nullptr;
    // Each permission row's view, in the order of permissionRows.
    std::vector<std::function<void(const PermissionRow&)>> permissionViews_;
};

} // namespace bastovin::shell

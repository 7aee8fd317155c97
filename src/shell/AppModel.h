#pragma once

#include "model/NeighbourServices.h"
#include "model/PlayerItem.h"
#include "platform/x11/HotKeyGrabber.h"
#include "setup/AreaSelector.h"
#include "shell/QuickRecord.h"
#include "shell/SidebarItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace bastovin {
class CropMemory;
class ExportJobs;
class NotificationCenter;
class PermissionService;
class RecorderViewModel;
class RecordingsViewModel;
class SaveFolder;
class SettingsStore;
class SingleInstance;
struct RecorderSeams;
} // namespace bastovin

namespace bastovin::shell {

class HotKeyService;

// The one model of the process: it owns the permission service, the recorder, the recordings
// library and its exports under way, the two global hot keys and the quick-record bar's
// controller, wires them together, and keeps what the main window shows (its page and the
// recording in the player sheet) and why a hot key could not be registered. Main thread only;
// created before the main window and kept until the process ends.
//
// The pages reach the shell through it: set `selection` to change the page, set the player
// item and then call showMainWindow() to play a recording.
class AppModel : public QObject, public AppShell {
    Q_OBJECT
    Q_PROPERTY(SidebarItem selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(std::optional<PlayerItem> playerItem READ playerItem NOTIFY playerItemChanged)
    Q_PROPERTY(std::optional<QString> hotKeyProblem READ hotKeyProblem NOTIFY hotKeyProblemChanged)
    Q_PROPERTY(std::optional<QString> quickHotKeyProblem READ quickHotKeyProblem NOTIFY quickHotKeyProblemChanged)
public:
    // What the model is built from. The settings store and the save folder belong to the
    // caller and outlive the model; the rest is made or handed over at construction.
    struct Services {
        SettingsStore* settings = nullptr;
        SaveFolder* saveFolder = nullptr;
        // The crop in force, the same the recorder's seams hold; the caller's, like the settings.
        CropMemory* crops = nullptr;
        // What the one area selector of the process works with.
        setup::AreaSelectorServices areaSelection;
        // The X server's key grabs, shared by both hot keys (owned by the model).
        std::unique_ptr<x11::HotKeyGrabber> grabber;
        std::function<std::unique_ptr<PermissionService>()> makePermissions;
        std::function<RecorderSeams()> recorderSeams;
        // The quick-record bar's controller; none: the quick-record hot key and command do
        // nothing.
        std::function<std::unique_ptr<IQuickRecord>(AppModel&)> makeQuickRecord;

        // The desktop: the X server's grabs, the permission probes and the recorder's engine
        // and desktop seams. A relaunch hands over from `instance` (none: it cannot relaunch)
        // and quits through `requestQuit`, the one quit path; the notification center posts
        // the saved-recording notification.
        static Services forDesktop(SettingsStore& settings, SaveFolder& saveFolder, CropMemory& crops,
            NotificationCenter& notifications, std::function<void()> requestQuit, SingleInstance* instance = nullptr);
    };

    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    // The model of the process, none before it is built.
    static AppModel* shared();

    // ---- Observed ----
    SidebarItem selection() const { return selection_; }
    void setSelection(SidebarItem item);
    // Every write announces itself, also an equal one, so the same recording can be opened
    // again.
    const std::optional<PlayerItem>& playerItem() const { return playerItem_; }
    void setPlayerItem(std::optional<PlayerItem> item);
    // Why the start/stop hot key (the quick-record hot key) is not registered; none while it is
    // registered or turned off.
    const std::optional<QString>& hotKeyProblem() const { return hotKeyProblem_; }
    const std::optional<QString>& quickHotKeyProblem() const { return quickHotKeyProblem_; }

    // ---- Owned ----
    SettingsStore& settings() const { return settings_; }
    SaveFolder& saveFolder() const { return saveFolder_; }
    CropMemory& crops() const { return crops_; }
    // Every screen that lets the user draw an area on a window uses this one.
    setup::AreaSelector& areaSelector() const { return *areaSelector_; }
    PermissionService& permissions() const { return *permissions_; }
    RecorderViewModel& recorder() const { return *recorder_; }
    RecordingsViewModel& recordings() const { return *recordings_; }
    // The exports under way, whichever player sheet started them.
    ExportJobs& exports() const { return *exports_; }
    HotKeyService& hotKey() const { return *hotKey_; }
    HotKeyService& quickHotKey() const { return *quickHotKey_; }
    // None until the quick-record bar exists.
    IQuickRecord* quickRecord() const { return quickRecord_.get(); }

    // ---- Operations ----
    // Registers, keeps or gives up both hot keys as the settings say, and sets or clears the
    // problem texts. Runs after every settings change; a combination already held is kept
    // without touching the X server.
    void registerHotKeys();
    // Once per launch, before the first registration: a start/stop key stored as Super+Shift+R
    // by an earlier version becomes Ctrl+Alt+R, once ever.
    void migrateHotKeyDefault();
    // The start/stop hot key: when idle without a usable chosen window, the window picker is
    // brought to the front first; then the recording is toggled.
    void handleRecordHotKey();
    void handleQuickHotKey();

    // How the main window is shown: set once at start (the model does not know the window).
    void setMainWindowPresenter(std::function<void()> presenter) { presenter_ = std::move(presenter); }

    // ---- AppShell ----
    void setPlayerItem(const PlayerItem& item) override { setPlayerItem(std::optional<PlayerItem>(item)); }
    // Makes the main window once, then brings the program and the window to the front.
    void showMainWindow() override;

signals:
    void selectionChanged(bastovin::shell::SidebarItem item);
    void playerItemChanged();
    void hotKeyProblemChanged();
    void quickHotKeyProblemChanged();

private:
    void setHotKeyProblem(const std::optional<QString>& text);
    void setQuickHotKeyProblem(const std::optional<QString>& text);

    static QPointer<AppModel> shared_;

    SettingsStore& settings_;
    SaveFolder& saveFolder_;
    CropMemory& crops_;
    SidebarItem selection_ = SidebarItem::windows;
    std::optional<PlayerItem> playerItem_;
    std::optional<QString> hotKeyProblem_;
    std::optional<QString> quickHotKeyProblem_;

    std::unique_ptr<x11::HotKeyGrabber> grabber_;
    std::unique_ptr<RecordingsViewModel> recordings_;
    std::unique_ptr<ExportJobs> exports_;
    std::unique_ptr<HotKeyService> hotKey_;
    std::unique_ptr<HotKeyService> quickHotKey_;
    std::unique_ptr<PermissionService> permissions_;
    std::unique_ptr<RecorderViewModel> recorder_;
    std::unique_ptr<setup::AreaSelector> areaSelector_;
    std::unique_ptr<IQuickRecord> quickRecord_;
    QMetaObject::Connection defaultsObserver_;
    std::function<void()> presenter_;
};

} // namespace bastovin::shell

/*
 * Builds the long-lived objects of the program in a fixed order and connects them. A settings
 * change runs registerHotKeys(), which brings both hot keys in line with the settings and records
 * why one could not be registered; a pressed key comes back through the services' activated signal
 * to the handlers here, which drive the recorder or the quick-record controller. The window itself
 * is unknown here and is reached only through the presenter function.
 */
#include "shell/AppModel.h"

#include "exports/ExportJobs.h"
#include "library/RecordingsViewModel.h"
#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/x11/XcbHotKeyGrabber.h"
#include "shell/DesktopUrlOpener.h"
#include "shell/HotKeyService.h"
#include "ui/CountdownOverlay.h"
#include "workflow/Detach.h"
#include "workflow/EngineAdapters.h"
#include "workflow/ObservedProperty.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderWindows.h"

namespace bastovin::shell {

// A QPointer turns null when its object is destroyed, so shared() gives null again after the model
// is gone.
QPointer<AppModel> AppModel::shared_;

AppModel::Services AppModel::Services::forDesktop(SettingsStore& settings, SaveFolder& saveFolder, CropMemory& crops,
    NotificationCenter& notifications, std::function<void()> requestQuit, SingleInstance* instance)
{
    Services services;
    services.settings = &settings;
    services.saveFolder = &saveFolder;
    services.crops = &crops;
    services.areaSelection = setup::AreaSelectorServices::forDesktop(crops, std::make_shared<EngineWindowSource>());
    services.grabber = std::make_unique<x11::XcbHotKeyGrabber>();
    // Permissions and seams are passed as functions, not finished objects, because the constructor
    // must register the setting defaults before either is made.
    services.makePermissions = [instance, requestQuit = std::move(requestQuit)] {
        return PermissionService::forDesktop(std::make_shared<shell::DesktopUrlOpener>(), instance, requestQuit);
    };
    // The four objects are captured by reference, so they must still be alive when the constructor
    // calls this.
    services.recorderSeams = [&settings, &crops, &saveFolder, &notifications] {
        RecorderSeams seams = RecorderSeams::forDesktop(settings, crops, saveFolder, &notifications);
        seams.countdown = std::make_shared<CountdownOverlay>();
        return seams;
    };
    return services;
}

// The steps and their order are the model's contract: the defaults are registered before
// anything reads a setting, the model is shared before any hook can fire, and the hot-key
// migration runs before the first registration.
AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent)
    , settings_(*services.settings)
    , saveFolder_(*services.saveFolder)
    , crops_(*services.crops)
    , grabber_(std::move(services.grabber))
{
    // 1. The page, the player item and the problem texts start as the members say.
    // 2. The library of the save folder as it is known now.
    recordings_ = std::make_unique<RecordingsViewModel>(saveFolder_);
    exports_ = std::make_unique<ExportJobs>();
    // 3. Both hot keys, without an action or a registration yet.
    hotKey_ = std::make_unique<HotKeyService>(1, grabber_.get());
    // Both services hold the same grabber by raw pointer. Members are destroyed in reverse order
    // of declaration, so grabber_ must stay declared ahead of them.
    quickHotKey_ = std::make_unique<HotKeyService>(2, grabber_.get());
    // 5.
    RecordingOptions::registerDefaults(settings_);
    // 6, 7. The recorder shares the permission service.
    permissions_ = services.makePermissions();
    // The recorder is given a reference to the permission service, so permissions_ has to be made
    // first and declared before recorder_, which makes it the last of the two to go.
    recorder_ = std::make_unique<RecorderViewModel>(*permissions_, services.recorderSeams());
    areaSelector_ = std::make_unique<setup::AreaSelector>(std::move(services.areaSelection));
    // 8.
    shared_ = this;
    // 9. The library leaves out the file the recorder is writing.
    recordings_->activeURL = [recorder = QPointer<RecorderViewModel>(recorder_.get())]() -> std::optional<QString> {
        // The library is declared before the recorder and therefore outlives it during
        // destruction; a call in that span finds the weak pointer null and reports no active file.
        if (!recorder)
            return std::nullopt;
        return recorder->activeRecordingPath();
    };
    // 10, 11. The recorder's hooks hold the model weakly.
    const QPointer<AppModel> self(this);
    recorder_->setOnRecordingFinished([self] {
        if (!self)
            return;
        // The reload is handed to post() instead of being started inside the recorder's hook, and
        // the model is checked again when it runs.
        post(self.data(), [self] {
            if (self)
                detach(self->recordings().reload());
        });
    });
    recorder_->setBringAppToFront([self] {
        if (self)
            self->showMainWindow();
    });
    // 12, 13.
    connect(hotKey_.get(), &HotKeyService::activated, this, &AppModel::handleRecordHotKey);
    connect(quickHotKey_.get(), &HotKeyService::activated, this, &AppModel::handleQuickHotKey);
    // 14.
    if (services.makeQuickRecord)
        quickRecord_ = services.makeQuickRecord(*this);
    // 15, 16.
    migrateHotKeyDefault();
    registerHotKeys();
    // 17. Every change of a setting, from anywhere, runs the registration again.
    defaultsObserver_ = connect(&settings_, &SettingsStore::changed, this, &AppModel::registerHotKeys);
}

AppModel::~AppModel()
{
    // The members are destroyed before the QObject base would drop its connections. Without this,
    // a settings change in between could reach registerHotKeys() after the hot-key services are
    // gone.
    disconnect(defaultsObserver_);
}

AppModel* AppModel::shared()
{
    return shared_.data();
}

void AppModel::setSelection(SidebarItem item)
{
    setObserved(this, selection_, item, &AppModel::selectionChanged);
}

void AppModel::setPlayerItem(std::optional<PlayerItem> item)
{
    playerItem_ = std::move(item);
    emit playerItemChanged();
}

void AppModel::setHotKeyProblem(const std::optional<QString>& text)
{
    setObserved(this, hotKeyProblem_, text, &AppModel::hotKeyProblemChanged);
}

void AppModel::setQuickHotKeyProblem(const std::optional<QString>& text)
{
    setObserved(this, quickHotKeyProblem_, text, &AppModel::quickHotKeyProblemChanged);
}

// Each problem text starts empty and is written back whichever branch runs, so turning a key off
// or registering it successfully clears an older message. The two keys are handled independently:
// a problem with the first does not keep the second from being registered.
void AppModel::registerHotKeys()
{
    std::optional<QString> problem;
    if (!settings_.boolValue(bastovin::keys::hotKeyEnabled))
        hotKey_->unregister();
    else
        problem = hotKey_->registerChoice(settings_.choice<HotKeyChoice>(bastovin::keys::hotKeyChoice));
    setHotKeyProblem(problem);

    // Absent counts as on (its registered default).
    std::optional<QString> quickProblem;
    if (!settings_.boolValue(bastovin::keys::quickHotKeyEnabled))
        quickHotKey_->unregister();
    else
        quickProblem = quickHotKey_->registerChoice(
            settings_.choice<QuickHotKeyChoice>(bastovin::keys::quickHotKey));
    setQuickHotKeyProblem(quickProblem);
}

void AppModel::migrateHotKeyDefault()
{
    if (settings_.boolValue(bastovin::keys::hotKeyDefaultMigrated))
        return;
    // The mark is set even when the stored key needs no change. A user who later picks cmdShiftR
    // on purpose therefore keeps it, because the next launch returns above.
    settings_.set(bastovin::keys::hotKeyDefaultMigrated, true);
    if (settings_.storedValue(bastovin::keys::hotKeyChoice) == QJsonValue(rawValue(HotKeyChoice::cmdShiftR)))
        settings_.set(bastovin::keys::hotKeyChoice, rawValue(HotKeyChoice::ctrlOptR));
}

void AppModel::handleRecordHotKey()
{
    RecorderViewModel& recorder = *recorder_;
    // While a recording is under way the window stays where it is, so stopping by hot key does not
    // bring the program to the front. When idle with no window selected, the picker page is chosen
    // before the window is shown, and the toggle still follows.
    if (recorder.state().is(RecorderState::Kind::idle) && !recorder.catalogue().selectedWindow()) {
        setSelection(SidebarItem::windows);
        showMainWindow();
    }
    recorder.toggleRecording();
}

void AppModel::handleQuickHotKey()
{
    if (quickRecord_)
        quickRecord_->toggle();
}

void AppModel::showMainWindow()
{
    // Until a presenter is set, a request to show the window is silently dropped, so it must be
    // set before launching finishes.
    if (presenter_)
        presenter_();
}

} // namespace bastovin::shell

#include "shell/ShellPages.h"

#include "exports/ExportJobs.h"
#include "library/RecordingsView.h"
#include "library/RecordingsViewModel.h"
#include "model/BackgroundImageStore.h"
#include "player/PlayerSheet.h"
#include "setup/ImageFileChooser.h"
#include "setup/RecordStepView.h"
#include "setup/RecordingPage.h"
#include "shell/AppModel.h"
#include "shell/HotKeyChoices.h"
#include "shell/SettingsPage.h"
#include "shell/ShellTexts.h"
#include "shell/UpdateManager.h"
#include "ui/AfterFirstPaint.h"
#include "workflow/EngineAdapters.h"

#include <QPointer>
#include <QWidget>

namespace bastovin::shell {

namespace {

// What the record step holds for as long as its page lives: the frame style's picture and the
// file dialog that picks a new one over the page.
class RecordStepKeep : public QObject {
public:
    RecordStepKeep(SettingsStore& settings, QWidget* page)
        : QObject(page)
        , images(settings)
        , chooser(page)
    {
    }
    BackgroundImageStore images;
    setup::ImageFileChooser chooser;
};

// The recording page with its record step, over the process's recorder, crops and area
// selector, the desktop's cameras and file manager.
QWidget* recordingPage(AppModel& model, QWidget* parent)
{
    auto* page = new setup::RecordingPage(model.recorder(), model.settings(), model, parent);
    auto* keep = new RecordStepKeep(model.settings(), page);
    setup::RecordStepServices services;
    services.recorder = &model.recorder();
    services.settings = &model.settings();
    services.crops = &model.crops();
    services.shell = &model;
    services.backgroundImages = &keep->images;
    services.imageChooser = &keep->chooser;
    services.revealFile = [page = QPointer<setup::RecordingPage>(page)](const QString& path) {
        if (page)
            page->revealFile(path);
    };
    services.hotKeyLabel = [](HotKeyChoice choice) { return hotKeyLabel(choice); };
    services.cameras = [] { return CameraService::videoDeviceBackend().devices(); };
    services.useCropTools(model.areaSelector(), { &model.settings(), &model.crops(), std::make_shared<EngineWindowSource>() });
    // The record step comes after a window is chosen: it is made once the page has first been
    // painted, on a pass of its own, so that the window step shows without waiting for it.
    auto step = std::make_shared<setup::RecordStepServices>(std::move(services));
    ui::afterFirstPaint(page, [page, step] {
        page->setRecordStep(new setup::RecordStepView(std::move(*step), page));
    });
    return page;
}

} // namespace

PageFactories PageFactories::standard(UpdateManager* updates)
{
    PageFactories pages;
    pages.windows = &recordingPage;
    pages.recordings = [](AppModel& model, QWidget* parent) {
        RecordingsView::Services services;
        services.library = &model.recordings();
        services.saveFolder = &model.saveFolder();
        services.shell = &model;
        services.chooseWindow = [&model] { model.setSelection(SidebarItem::windows); };
        return new RecordingsView(std::move(services), parent);
    };
    pages.settings = [updates](AppModel& model, QWidget* parent) {
        return new SettingsPage(model, updates, SettingsPage::Environment::standard(), parent);
    };
    pages.playerSheet = playerSheetExportingWith({});
    return pages;
}

PageFactories::PlayerSheet PageFactories::playerSheetExportingWith(ExportRunner exporter)
{
    return [exporter = std::move(exporter)](
               AppModel& model, const PlayerItem& item, RevealFile reveal, QWidget* parent) -> QWidget* {
        bastovin::PlayerSheet::Environment environment;
        environment.reveal = std::move(reveal);
        environment.play = [&model](const QString& path) { model.setPlayerItem(PlayerItem::forFile(path)); };
        environment.model.reloadLibrary = [&model] { return model.recordings().reload(); };
        environment.model.exporter = exporter;
        environment.model.jobs = &model.exports();
        return new bastovin::PlayerSheet(item.url, std::move(environment), parent);
    };
}

} // namespace bastovin::shell

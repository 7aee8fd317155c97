#include "shell/ShellPages.h"

#include "library/PlayerSheet.h"
#include "library/RecordingsView.h"
#include "library/RecordingsViewModel.h"
#include "setup/RecordingPage.h"
#include "shell/AppModel.h"
#include "shell/SettingsPage.h"
#include "shell/ShellTexts.h"
#include "shell/UpdateManager.h"

#include <QWidget>

namespace bastovin::shell {

PageFactories PageFactories::standard()
{
    PageFactories pages;
    pages.windows = [](AppModel& model, QWidget* parent) {
        return new setup::RecordingPage(model.recorder(), model.settings(), model, parent);
    };
    pages.recordings = [](AppModel& model, QWidget* parent) {
        RecordingsView::Services services;
        services.library = &model.recordings();
        services.saveFolder = &model.saveFolder();
        services.shell = &model;
        services.chooseWindow = [&model] { model.setSelection(SidebarItem::windows); };
        return new RecordingsView(std::move(services), parent);
    };
    pages.settings = [](AppModel& model, QWidget* parent) {
        return new SettingsPage(model, UpdateManager::shared(), SettingsPage::Environment::standard(), parent);
    };
    pages.playerSheet = [](AppModel& model, const PlayerItem& item, RevealFile reveal, QWidget* parent) -> QWidget* {
        bastovin::PlayerSheet::Environment environment;
        environment.reveal = std::move(reveal);
        environment.play = [&model](const QString& path) { model.setPlayerItem(PlayerItem::forFile(path)); };
        environment.model.reloadLibrary = [&model] { return model.recordings().reload(); };
        return new bastovin::PlayerSheet(item.url, std::move(environment), parent);
    };
    return pages;
}

} // namespace bastovin::shell

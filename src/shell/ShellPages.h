#pragma once

#include "player/ExportChoices.h"
#include "model/PlayerItem.h"

#include <QString>
#include <functional>

class QWidget;

namespace bastovin::shell {

class AppModel;
class UpdateManager;

// What the main window shows: one page per sidebar entry, and the player sheet. Each page
// belongs to its own screen; this is the one place that says which screen fills which page.
struct PageFactories {
    using Page = std::function<QWidget*(AppModel& model, QWidget* parent)>;
    // Selects a file in the desktop's file manager.
    using RevealFile = std::function<void(const QString& path)>;
    // The player for one recording. The sheet closes when its content closes its window
    // (QWidget::window()->close()).
    using PlayerSheet
        = std::function<QWidget*(AppModel& model, const PlayerItem& item, RevealFile reveal, QWidget* parent)>;

    Page windows;
    Page recordings;
    Page settings;
    // None: no player can be shown yet, and a player item waits.
    PlayerSheet playerSheet;

    // The program's screens; the Settings page shows `updates`, the program's update checker
    // (none: a program without one), which outlives the pages.
    static PageFactories standard(UpdateManager* updates = nullptr);
    // The program's player, its exports run by `exporter` (empty: the real ones).
    static PlayerSheet playerSheetExportingWith(ExportRunner exporter);
};

} // namespace bastovin::shell

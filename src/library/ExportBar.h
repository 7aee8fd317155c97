#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace bastovin::ui {
class ClampedLabel;
}

namespace bastovin {

class PlayerSheetModel;

// The editor's last row: the export menu, then what the export is doing: its progress with
// Cancel, the file it saved with Show in Folder (and Play for a video), why it failed, or the
// GIF note when nothing has run.
class ExportBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& path)> reveal;
        std::function<void(const QString& path)> play;
    };

    ExportBar(PlayerSheetModel& model, Actions actions, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }

private:
    void rebuildMenu();
    void refresh();

    PlayerSheetModel& model_;
    Actions actions_;
    QPushButton* exportButton_;
    QMenu* menu_;
    QStackedWidget* status_;
    QProgressBar* progress_;
    QLabel* workLabel_;
    QLabel* savedLabel_;
    QPushButton* playButton_;
    ui::ClampedLabel* errorLabel_;
};

} // namespace bastovin

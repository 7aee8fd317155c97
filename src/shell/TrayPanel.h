#pragma once

#include "workflow/RecorderState.h"

#include <QDBusConnection>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace bastovin::ui {
class LevelMeter;
class PulsingDot;
class SymbolView;
} // namespace bastovin::ui

namespace bastovin::shell {

class AppModel;

// The panel the tray item opens: the recorder's state and figures, the start, pause and stop
// buttons, and the ways to the quick-record bar, the main window, the last recording and
// quitting. It draws itself from the recorder on every change.
class TrayPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // The one quit path.
        std::function<void()> quit;
        // Selects a file in the file manager.
        std::function<void(const QString& path)> reveal;

        // The desktop's: `quit`, and the file manager on `bus` (its folder opened the ordinary
        // way when no file manager answers).
        static Actions forDesktop(std::function<void()> quit, QDBusConnection bus = QDBusConnection::sessionBus());
    };

    TrayPanel(AppModel& model, Actions actions, QWidget* parent = nullptr);

    // Starts with the window picker in front when no usable window is chosen, then toggles
    // the recording (a start, or the countdown's cancel).
    void startRecording();

    // The caption under the status: the figures while a recording runs, else the chosen
    // window's title (its application's name when untitled), else that none is chosen.
    QString captionText() const;

signals:
    // A link was followed: the panel closes.
    void done();

private:
    void render();

    AppModel& model_;
    Actions actions_;
    std::optional<QString> revealPath_;
    QWidget* dotSlot_;
    ui::PulsingDot* dot_;
    ui::SymbolView* idleSymbol_;
    QLabel* status_;
    QLabel* caption_;
    QWidget* activeControls_;
    ui::LevelMeter* level_;
    QAbstractButton* pause_;
    QAbstractButton* stop_;
    QAbstractButton* start_;
    QAbstractButton* reveal_;
};

} // namespace bastovin::shell

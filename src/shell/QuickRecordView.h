#pragma once

#include "model/CaptureWindow.h"
#include "workflow/RecorderState.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace bastovin {
class RecorderViewModel;
class SettingsStore;
} // namespace bastovin

namespace bastovin::ui {
class LevelMeter;
class PulsingDot;
class QuickToggle;
class SegmentedPicker;
class SymbolButton;
} // namespace bastovin::ui

namespace bastovin::shell {

class ProminentButton;
class QuickRecordController;

// The quick-record bar: one row whose controls follow the recorder. Idle: close, the window to
// record, Full window or Area, audio, microphone, webcam and Record; during the countdown the
// count with Cancel; "Starting…" and "Saving…" with a spinner; while recording the time, the
// level, the size, Pause or Resume and Stop. Everything it changes goes into the settings or the
// recorder; its only choice of its own is Full window or Area. Draws its own rounded card and
// shadow, with room for the shadow around it.
class QuickRecordView : public QWidget {
    Q_OBJECT
public:
    enum class Row { idle, countdown, busy, recording };

    explicit QuickRecordView(QuickRecordController& controller, QWidget* parent = nullptr);

    Row row() const;
    // Area chosen rather than Full window.
    bool areaMode() const;
    // The menu of windows to record, as it stands.
    QMenu* windowMenu() const { return windowMenu_; }
    QMenu* audioMenu() const { return audioMenu_; }
    // The card's outline inside the view (the rest is room for its shadow).
    QRect cardRect() const;
    static constexpr int cardRadius = 24;

    // Record: stores the full window as the recorded area (or lets the user draw one first, with
    // Area chosen) and starts the recording. Nothing without a listed chosen window.
    void record();

signals:
    // The row changed its size (another state, a longer time): the panel follows.
    void sizeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void renderWindowButton();
    void rebuildWindowMenu();
    void renderAudio();
    void renderFigures();
    static QCoro::Task<> runRecord(QPointer<QuickRecordController> controller,
        QPointer<RecorderViewModel> recorder, CaptureWindow window, bool area);

    QuickRecordController& controller_;
    RecorderViewModel& recorder_;
    SettingsStore& settings_;

    QWidget* idleRow_;
    ui::SymbolButton* close_;
    QToolButton* window_;
    QMenu* windowMenu_;
    ui::SegmentedPicker* area_;
    QToolButton* audio_;
    QMenu* audioMenu_;
    ui::QuickToggle* microphone_;
    ui::QuickToggle* webcam_;
    ProminentButton* record_;

    QWidget* countdownRow_;
    QLabel* countdown_;
    QPushButton* cancel_;

    QWidget* busyRow_;
    QLabel* busy_;

    QWidget* recordingRow_;
    ui::PulsingDot* dot_;
    QLabel* elapsed_;
    ui::LevelMeter* level_;
    QLabel* size_;
    QPushButton* pause_;
    ProminentButton* stop_;
};

} // namespace bastovin::shell

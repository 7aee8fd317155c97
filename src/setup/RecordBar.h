#pragma once

#include "setup/RecordStepServices.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace bastovin::ui {
class LevelMeter;
class RecordButton;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin::setup {

// The bottom of the options panel, where a recording is started, watched and ended: the time
// and the file size while it runs, the sound level when there is sound, the one start button
// (cancel during the countdown), pause or resume and stop, "Finalizing file…" while the file
// is finished, the last recording's Play and Reveal, and the start/stop hot key. Reads the
// recorder and the settings; every button only calls the recorder's operations.
class RecordBar : public QWidget {
    Q_OBJECT
public:
    explicit RecordBar(RecordStepServices services, QWidget* parent = nullptr);

    void refresh();

    // For tests and the gallery: which rows show (or are on their way in).
    bool showsTime() const;
    bool showsLevel() const;
    bool showsLastRecording() const;
    bool showsHotKeyHint() const;
    enum class Controls { record, pauseAndStop, finalizing };
    Controls controls() const;
    ui::RecordButton* recordButton() const { return record_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* revealButton() const { return reveal_; }
    QString timeText() const;
    QString sizeText() const;
    QString hotKeyHint() const;
    ui::LevelMeter* levelMeter() const { return meter_; }

private:
    void refreshHint();
    void refreshLevelRow(bool animated);

    RecordStepServices services_;
    QWidget* timeRow_;
    QLabel* time_;
    QLabel* size_;
    QWidget* levelRow_;
    ui::LevelMeter* meter_;
    QStackedWidget* controls_;
    ui::RecordButton* record_;
    QPushButton* pause_;
    QPushButton* stop_;
    QWidget* lastRow_;
    QPushButton* play_;
    QPushButton* reveal_;
    ui::ToneLabel* hint_;
    QString heldRecording_; // the file Play and Reveal act on, as the row was last drawn
};

} // namespace bastovin::setup

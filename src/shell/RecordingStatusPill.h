#pragma once

#include "ui/CardFrame.h"
#include "workflow/RecorderState.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace bastovin {
class RecorderViewModel;
}

namespace bastovin::shell {

// The recorder's status at the bottom of the sidebar: a dot, the status text and, while a
// recording runs (recording or paused), its length and size and a button that stops it.
// Idle, counting down, starting or saving: a green dot and the status alone. Recording: a
// pulsing red dot. Paused: a still orange one.
class RecordingStatusPill : public ui::CardFrame {
    Q_OBJECT
public:
    explicit RecordingStatusPill(RecorderViewModel& recorder, QWidget* parent = nullptr);

    // The dot as it stands: a PulsingDot while a recording runs, a plain green dot otherwise.
    QWidget* dot() const { return dot_; }
    QLabel* statusLabel() const { return status_; }
    // "00:07 · 1.2 MB", shown only while a recording runs.
    QLabel* figuresLabel() const { return figures_; }
    QAbstractButton* stopButton() const { return stop_; }

private:
    void render(RecorderState state);
    void renderFigures();
    void replaceDot(QWidget* dot);

    RecorderViewModel& recorder_;
    QWidget* dotSlot_;
    QHBoxLayout* dotLayout_;
    QWidget* dot_ = nullptr;
    // What the dot shows: running (red or orange) and pulsing.
    enum class DotLook { idle, recording, paused };
    DotLook dotLook_ = DotLook::idle;
    QLabel* status_;
    QLabel* figures_;
    QAbstractButton* stop_;
};

} // namespace bastovin::shell

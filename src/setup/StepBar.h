#pragma once

#include "workflow/RecorderState.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <array>

namespace bastovin {
class RecorderViewModel;
}

namespace bastovin::ui {
class AnimatedValue;
}

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::setup {

// Where a step stands against the current one.
enum class StepProgress { upcoming, current, done };

// One step of the bar: a numbered disc (a check mark once done) and its label.
class StepBarItem : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal fillProgress READ fillProgress)
public:
    StepBarItem(RecorderStep step, QWidget* parent = nullptr);

    RecorderStep step() const { return step_; }
    void setPlace(qsizetype position, StepProgress progress);
    qsizetype position() const { return position_; }
    StepProgress progress() const { return progress_; }
    // How far the disc has turned to the accent colour (0…1).
    qreal fillProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecorderStep step_;
    qsizetype position_ = 0;
    StepProgress progress_ = StepProgress::upcoming;
    ui::AnimatedValue* fill_;
    ui::focus::RingTracker* ring_;
};

// The line between two steps: accent once the step before it is done.
class StepConnector : public QWidget {
    Q_OBJECT
public:
    explicit StepConnector(QWidget* parent = nullptr);
    void setDone(bool done);
    bool isDone() const { return done_; }

    QSize sizeHint() const override { return { 80, 2 }; }
    QSize minimumSizeHint() const override { return { 16, 2 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool done_ = false;
    ui::AnimatedValue* fill_;
};

// The clickable progress of the recording page's steps: one item per step the recorder shows,
// joined by connectors, at the leading edge of a bar. While the recorder is idle any shown step
// can be clicked (the tab and record steps only while the chosen window is still listed); the
// recorder decides what the change means.
class StepBar : public QWidget {
    Q_OBJECT
public:
    explicit StepBar(RecorderViewModel& recorder, QWidget* parent = nullptr);

    // The item of a step (hidden when the step is not shown).
    StepBarItem* item(RecorderStep step) const;
    // The shown items, in order.
    QList<StepBarItem*> shownItems() const;
    QList<StepConnector*> shownConnectors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    bool canClick(RecorderStep step) const;

    RecorderViewModel& recorder_;
    std::array<StepBarItem*, 3> items_ {};
    std::array<StepConnector*, 2> connectors_ {};
};

} // namespace bastovin::setup

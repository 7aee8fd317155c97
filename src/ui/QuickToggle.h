#pragma once

#include "ui/Icon.h"

#include <QAbstractButton>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// A round on/off button (the quick bar's microphone and webcam): the symbol on a quiet circle
// when off, in white on the accent when on. Checkable, so assistive technology hears its state;
// its description says "On" or "Off".
class QuickToggle : public QAbstractButton {
public:
    QuickToggle(Icon on, Icon off, const QString& name, QWidget* parent);

    QSize sizeHint() const override { return { side, side }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int side = 28;
    Icon on_;
    Icon off_;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui

#pragma once

#include "ui/Icon.h"
#include "ui/Theme.h"

#include <QPushButton>
#include <optional>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::shell {

// A filled button in one of the palette's strong colours (Start and Stop in the tray's panel,
// Record and Stop on the quick-record bar): white text, optionally after a white symbol, on a
// rounded face that lightens under the pointer and darkens while pressed.
class ProminentButton : public QPushButton {
    Q_OBJECT
public:
    ProminentButton(const QString& text, ui::Tone tone, QWidget* parent = nullptr);

    void setSymbol(std::optional<ui::Icon> symbol);
    // Extra room left and right of the content (a larger control).
    void setHorizontalPadding(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::Tone tone_;
    ui::focus::RingTracker* ring_;
    std::optional<ui::Icon> symbol_;
    int padding_ = 12;
};

// The face colour of a filled button in `fill`: faded while disabled, darker while pressed,
// lighter under the pointer.
QColor prominentFace(QColor fill, const QAbstractButton& button);

} // namespace bastovin::shell

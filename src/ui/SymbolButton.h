#pragma once

#include "ui/Icon.h"
#include "ui/Theme.h"

#include <QAbstractButton>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// A plain button that is only a symbol (a banner's close, a field's clear): no frame, the
// symbol in its tone, a shade stronger under the pointer, lighter while pressed. Give it an
// accessible name and a tool tip; it has no text of its own.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(Icon icon, int pixels, Tone tone, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    void setTone(Tone tone);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
    int pixels_;
    Tone tone_;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui

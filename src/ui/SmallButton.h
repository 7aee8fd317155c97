#pragma once

#include "ui/Icon.h"

#include <QPushButton>
#include <optional>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// A push button of the small control size (the banners' actions): small text on a raised
// rounded face that sits well on the tinted banners in both schemes.
class SmallButton : public QPushButton {
    Q_OBJECT
public:
    explicit SmallButton(const QString& text, QWidget* parent = nullptr);

    // A symbol before the text (or alone, for a button without text: give it an accessible
    // name), in the text's colour.
    void setSymbol(std::optional<Icon> symbol);
    std::optional<Icon> symbol() const { return symbol_; }
    // The one main action of its row: white on the accent.
    void setProminent(bool prominent);
    bool isProminent() const { return prominent_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal symbolSide() const;

    focus::RingTracker* ring_;
    std::optional<Icon> symbol_;
    bool prominent_ = false;
};

} // namespace bastovin::ui

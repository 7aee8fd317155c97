#pragma once

#include "ui/Icon.h"
#include "ui/Theme.h"

#include <QWidget>

namespace bastovin::ui {

// One symbol in a tone of the palette, centred in its rectangle (a decoration beside text:
// a banner's kind, a section's symbol, an empty state's picture).
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(Icon icon, int pixels, Tone tone, QWidget* parent = nullptr);

    Icon icon() const { return icon_; }
    void setIcon(Icon icon);
    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    void setPixels(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
    int pixels_;
    Tone tone_;
};

} // namespace bastovin::ui

#pragma once

#include "ui/Theme.h"

#include <QLabel>

namespace bastovin::ui {

// A label whose text is in a tone of the palette (secondary hints, accent headings), kept
// right when the scheme changes.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, Tone tone, const QFont& font, QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return tone_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    Tone tone_;
    bool applying_ = false;
};

} // namespace bastovin::ui

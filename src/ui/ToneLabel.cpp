/*
 * Colours a label's text by writing the tone into the label's own palette, and does so again
 * whenever the palette changes.
 */
#include "ui/ToneLabel.h"

#include <QEvent>

namespace bastovin::ui {

ToneLabel::ToneLabel(const QString& text, Tone tone, const QFont& font, QWidget* parent)
    : QLabel(text, parent)
    , tone_(tone)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    applyTone();
}

void ToneLabel::setTone(Tone tone)
{
    if (tone == tone_)
        return;
    tone_ = tone;
    applyTone();
}

void ToneLabel::changeEvent(QEvent* event)
{
    // setPalette() in applyTone() sends this same event back here; without the flag the two would
    // call each other endlessly.
    if (event->type() == QEvent::PaletteChange && !applying_)
        applyTone();
    QLabel::changeEvent(event);
}

void ToneLabel::applyTone()
{
    // The tone is worked out from the palette the label would have without it.
    applying_ = true;
    // Drops the colour set last time, so the tone is not applied on top of itself.
    setPalette(QPalette());
    QPalette palette = this->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        // toneColor() reads primary and secondary from the current group, so each group gets its
        // own shade.
        palette.setCurrentColorGroup(group);
        palette.setColor(group, QPalette::WindowText, toneColor(tone_, palette));
    }
    setPalette(palette);
    applying_ = false;
}

} // namespace bastovin::ui

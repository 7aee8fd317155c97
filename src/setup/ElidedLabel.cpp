/*
 * Holds the full text apart from the shown one and shortens it afresh whenever the text, the width
 * or the font changes.
 */
#include "setup/ElidedLabel.h"

#include "ui/PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace bastovin::setup {

ElidedLabel::ElidedLabel(ui::Tone tone, const QFont& font, QWidget* parent)
    : ui::ToneLabel(QString(), tone, font, parent)
{
    // With the width hint ignored and a minimum width of 0, a long text can't hold its row open.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == full_ && !this->text().isEmpty())
        return;
    full_ = text;
    setAccessibleName(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, ui::ToneLabel::minimumSizeHint().height() };
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    ui::ToneLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    ui::ToneLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()));
    setText(shown);
    // The tool tip is there only while something is cut off.
    setToolTip(shown == full_ ? QString() : ui::plainToolTip(full_));
}

} // namespace bastovin::setup

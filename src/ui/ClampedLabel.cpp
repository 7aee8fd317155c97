/*
 * Keeps the whole text in full_ and shows a shortened copy that clamp lays out for the current
 * width and font. A new text, a resize and a font change each run clamp again from full_, so a
 * label that grows gets back words it had cut.
 */
#include "ui/ClampedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

namespace bastovin::ui {

ClampedLabel::ClampedLabel(int lines, Tone tone, const QFont& font, QWidget* parent)
    : ToneLabel(QString(), tone, font, parent)
    , lines_(std::max(1, lines))
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

void ClampedLabel::setFullText(const QString& text)
{
    if (text == full_ && !text.isEmpty())
        return;
    full_ = text;
    setToolTip(full_);
    setAccessibleName(full_);
    clamp();
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    ToneLabel::resizeEvent(event);
    clamp();
}

void ClampedLabel::changeEvent(QEvent* event)
{
    ToneLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        clamp();
}

void ClampedLabel::clamp()
{
    const qreal width = contentsRect().width() - 2 * std::max(0, margin());
    // No room yet: the whole text stands in until a resize brings some.
    if (width <= 0) {
        setText(full_);
        return;
    }
    // Lay the text out as the label wraps it; what does not fit on the last allowed line is cut
    // with an ellipsis.
    QTextLayout layout(full_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    for (int i = 0; i < lines_; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (i < lines_ - 1) {
            shown << full_.mid(line.textStart(), line.textLength()).trimmed();
            continue;
        }
        const QString rest = full_.mid(line.textStart());
        const QFontMetricsF metrics(font());
        shown << (metrics.horizontalAdvance(rest) <= width
                ? rest
                : metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
    }
    layout.endLayout();
    setText(shown.join(u'\n'));
}

} // namespace bastovin::ui

/*
 * Keeps a row of checkable buttons and slides a painted thumb beneath the chosen one. A click and
 * setCurrentIndex() both end in choose(), which brings the index, the checked states, the thumb
 * and the signals into line. The thumb's position is a fraction counted in segments; segmentRect()
 * turns it into pixels from the buttons' geometry. The picker paints track, dividers and thumb,
 * and the buttons, being its children, draw their symbols and text on top.
 */
#include "ui/SegmentedPicker.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

namespace bastovin::ui {

namespace {

constexpr int inset = 2;
constexpr qreal radius = 7;
constexpr qreal paddingX = 12;
constexpr qreal iconGap = 5;

// One segment: its text and symbol over the picker's track; the picker draws the thumb.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const SegmentedPicker::Segment& segment, QWidget* parent)
        : QAbstractButton(parent)
        , icon_(segment.icon)
        , ring_(new focus::RingTracker(this))
    {
        setText(segment.text);
        if (!segment.accessibleName.isEmpty())
            setAccessibleName(segment.accessibleName);
        // With no visible text, the accessible name doubles as the tooltip; a segment with text
        // gets none.
        setToolTip(segment.text.isEmpty() ? segment.accessibleName : QString());
        setCheckable(true);
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const qreal symbol = icon_ ? fonts::symbolSize(font()) : 0;
        const qreal gap = icon_ && !text().isEmpty() ? iconGap : 0;
        // A text 40 wide alone gives 24 + 40 = 64; a symbol of 16 in front adds 16 + 5, making 85.
        // The gap counts only when both are there.
        const qreal width = paddingX * 2 + symbol + gap + metrics.horizontalAdvance(text());
        return { qCeil(width), qCeil(std::max(metrics.height(), symbol) + 8) };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        QColor colour = theme::primary(pal);
        if (isDown())
            colour = theme::withOpacity(colour, 0.6);
        const QFontMetricsF metrics(font());
        const qreal symbol = icon_ ? fonts::symbolSize(font()) : 0;
        const qreal gap = icon_ && !text().isEmpty() ? iconGap : 0;
        // The text gets what the paddings and symbol leave: in a segment 80 wide with a symbol of
        // 16, a text 90 wide is held to 80 - 24 - 16 - 5 = 35 and elided.
        const qreal textWidth
            = std::min(metrics.horizontalAdvance(text()), width() - 2 * paddingX - symbol - gap);
        const qreal total = symbol + gap + std::max(0.0, textWidth);
        qreal x = (width() - total) / 2;
        if (icon_) {
            icons::paint(painter, *icon_, QRectF(x, (height() - symbol) / 2, symbol, symbol), colour);
            x += symbol + gap;
        }
        if (!text().isEmpty()) {
            QFont textFont = font();
            if (isChecked())
                textFont.setWeight(QFont::Medium);
            painter.setFont(textFont);
            painter.setPen(colour);
            painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(text(), Qt::ElideRight, textWidth + 1));
        }
        // Drawn inside the segment, since a widget's painting is clipped to its own rectangle; the
        // radius of 5 matches the thumb's.
        if (ring_->shown())
            focus::paintRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), radius - 2, pal);
    }

private:
    std::optional<Icon> icon_;
    focus::RingTracker* ring_;
};

} // namespace

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent)
    , row_(new QHBoxLayout(this))
    , thumb_(new AnimatedValue(motion::quickTab, 0.0, this))
{
    accessibility::install();
    row_->setContentsMargins(inset, inset, inset, inset);
    row_->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(thumb_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

// Replaces the whole row and leaves nothing chosen. Deleting a button also takes it out of the
// layout. The signal comes last, and only if something was chosen before, so receivers already see
// the new segments.
void SegmentedPicker::setSegments(const QList<Segment>& segments)
{
    for (QAbstractButton* button : std::as_const(buttons_))
        delete button;
    buttons_.clear();
    const int before = current_;
    current_ = -1;
    for (const Segment& segment : segments)
        addSegment(segment);
    if (before != -1)
        emit currentIndexChanged(-1);
}

void SegmentedPicker::addSegment(const Segment& segment)
{
    auto* button = new SegmentButton(segment, this);
    // The click handler keeps this index for good. That holds because segments are only appended,
    // or all replaced at once; removing or inserting a single one would leave later handlers with
    // wrong indexes.
    const int index = int(buttons_.size());
    buttons_.append(button);
    // Equal stretch shares the picker's width among the segments.
    row_->addWidget(button, 1);
    connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index, true); });
}

int SegmentedPicker::count() const
{
    return int(buttons_.size());
}

QAbstractButton* SegmentedPicker::segmentButton(int index) const
{
    return index >= 0 && index < count() ? buttons_[index] : nullptr;
}

void SegmentedPicker::setCurrentIndex(int index)
{
    choose(index, false);
}

void SegmentedPicker::choose(int index, bool byUser)
{
    // Anything out of range means none: with three segments, both 3 and -2 become -1.
    if (index < -1 || index >= count())
        index = -1;
    // Clicking the segment already chosen still reports activated, but not currentIndexChanged.
    if (index == current_) {
        if (byUser)
            emit activated(index);
        return;
    }
    const bool wasNone = current_ == -1;
    current_ = index;
    for (int i = 0; i < count(); ++i) {
        QAbstractButton* button = buttons_[i];
        // An exclusive button cannot be unchecked while it is the checked one.
        button->setAutoExclusive(false);
        // setChecked() does not emit clicked, so this cannot lead back into choose().
        button->setChecked(i == index);
        button->setAutoExclusive(true);
    }
    // With none chosen the thumb keeps its old position, unseen, as paintEvent() skips it. The
    // next choice then jumps, having no chosen segment to slide from; a picker not on screen jumps
    // too.
    if (index >= 0) {
        if (wasNone || !isVisible())
            thumb_->jumpTo(index);
        else
            thumb_->animateTo(index);
    }
    update();
    // Index, buttons and thumb are settled before the signals, so a receiver may read
    // currentIndex() or choose again.
    emit currentIndexChanged(index);
    if (byUser)
        emit activated(index);
}

// Blends the rectangles of the two segments around the position. With segments 60 wide at 2, 62
// and 122, position 1.25 gives a left edge of 62 + 60 * 0.25 = 77. Positions before the first or
// past the last segment stay on that segment, so an overshooting thumb does not leave the track.
QRectF SegmentedPicker::segmentRect(qreal position) const
{
    if (buttons_.isEmpty())
        return {};
    const int lower = std::clamp(int(std::floor(position)), 0, count() - 1);
    const int upper = std::clamp(lower + 1, 0, count() - 1);
    const qreal t = std::clamp(position - lower, 0.0, 1.0);
    const QRectF a = QRectF(buttons_[lower]->geometry());
    const QRectF b = QRectF(buttons_[upper]->geometry());
    return QRectF(
        a.left() + (b.left() - a.left()) * t, a.top(), a.width() + (b.width() - a.width()) * t, a.height());
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool dark = theme::isDark(pal);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF track = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(theme::primary(pal), dark ? 0.10 : 0.06));
    painter.drawRoundedRect(track, radius, radius);

    // Dividers between segments that the thumb does not touch.
    const qreal position = thumb_->value();
    painter.setPen(QPen(theme::withOpacity(theme::primary(pal), 0.14), 1));
    // Divider i stands between segments i - 1 and i, so counting starts at 1. With the thumb at
    // rest on segment 1, dividers 1 and 2 are left out and 3 is drawn; halfway to segment 2, at
    // 1.5, divider 3 goes too. With none chosen all are drawn.
    for (int i = 1; i < count(); ++i) {
        if (current_ >= 0 && (std::abs(i - position) < 1.0 || std::abs(i - 1 - position) < 1.0))
            continue;
        // The half pixel puts the 1 wide line on a single pixel column instead of across two.
        const qreal x = buttons_[i]->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, track.top() + 6), QPointF(x, track.bottom() - 6));
    }

    if (current_ >= 0) {
        const QRectF thumb = segmentRect(position);
        // The thumb lies 2 inside the track, so a radius of 5 within the track's 7 keeps the
        // corners parallel.
        const qreal thumbRadius = radius - inset;
        shadows::paintRoundedRect(
            painter, thumb, thumbRadius, { QColor(0, 0, 0, dark ? 90 : 40), 2, { 0, 1 } });
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? theme::withOpacity(QColor(255, 255, 255), 0.22) : pal.color(QPalette::Base));
        painter.drawRoundedRect(thumb, thumbRadius, thumbRadius);
    }
}

} // namespace bastovin::ui

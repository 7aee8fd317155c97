/*
 * Draws the trim strip from the model's start, end, playhead and duration, and turns mouse input
 * into model changes and seek requests. Painting and hit testing both take their x positions from
 * trim::timelineGeometry over the same stripRect, so a handle is grabbed where it is drawn. A
 * press picks a drag mode and records where it began, and dragTo works from that state until the
 * release clears it. The widget keeps no copy of the selection: it writes to the model, whose
 * change signals bring the repaint.
 */
#include "library/TrimTimeline.h"

#include "library/PlayerSheetModel.h"
#include "library/PlayerAccessibility.h"
#include "library/PlayerTexts.h"
#include "library/TrimRules.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace bastovin {

namespace {

// The handles and the frame in the editor's yellow, the same in both schemes.
const QColor kYellow(255, 204, 0);

} // namespace

TrimTimeline::TrimTimeline(PlayerSheetModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    playerAccessibility::install();
    setObjectName(QStringLiteral("trim.timeline"));
    setAccessibleName(QString::fromUtf16(playerTexts::timeline));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(false);
    // The four signals have one type, so one loop can connect them. None of them drops the picture
    // cache: a moving playhead repaints the strip from the pixmap already made.
    for (auto signal : { &PlayerSheetModel::startTChanged, &PlayerSheetModel::endTChanged,
             &PlayerSheetModel::playheadChanged, &PlayerSheetModel::durationChanged })
        connect(&model_, signal, this, qOverload<>(&QWidget::update));
    connect(&model_, &PlayerSheetModel::thumbsChanged, this, [this] {
        // paintStrip compares only the cache's size, so new pictures at an unchanged size would
        // not show if the old pixmap stayed.
        stripCache_ = QPixmap();
        update();
    });
}

QSize TrimTimeline::sizeHint() const
{
    return { 600, trim::kTimelineHeight + 2 * trim::kOverhang };
}

QSize TrimTimeline::minimumSizeHint() const
{
    return { 120, trim::kTimelineHeight + 2 * trim::kOverhang };
}

QRectF TrimTimeline::stripRect() const
{
    // Half a handle free at each side, so a handle at either end is whole.
    const double side = trim::kHandleWidth / 2.0;
    // The width stops at zero when the widget is narrower than one handle, so the strip never gets
    // a negative width.
    return QRectF(side, trim::kOverhang, std::max(0.0, width() - 2 * side), trim::kTimelineHeight);
}

// Takes x from the strip's left edge, as the geometry gives it, and returns widget coordinates
// with the handle centred on it. At x = 0 the left edge falls on the widget's own edge, because
// stripRect is inset by half a handle.
QRectF TrimTimeline::handleRect(double x) const
{
    const QRectF strip = stripRect();
    return QRectF(strip.left() + x - trim::kHandleWidth / 2.0, 0, trim::kHandleWidth, strip.height() + 2 * trim::kOverhang);
}

void TrimTimeline::resizeEvent(QResizeEvent* event)
{
    stripCache_ = QPixmap();
    QWidget::resizeEvent(event);
}

void TrimTimeline::paintStrip(QPainter& painter, const QRectF& strip)
{
    const QList<QImage>& thumbs = model_.thumbs();
    QPainterPath rounded;
    rounded.addRoundedRect(strip, 8, 8);
    // Besides giving the strip a plain look without pictures, this return keeps the cell width
    // below from being divided by zero.
    if (thumbs.isEmpty()) {
        painter.fillPath(rounded, ui::theme::quaternaryFill(palette()));
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Compared in device pixels, so a move to a screen with another scale also rebuilds the cache:
    // a strip 600 wide needs 1200 pixels at a ratio of 2.
    if (stripCache_.isNull() || stripCache_.size() != (strip.size() * ratio).toSize()) {
        QPixmap cache((strip.size() * ratio).toSize());
        cache.setDevicePixelRatio(ratio);
        cache.fill(Qt::transparent);
        QPainter cell(&cache);
        cell.setRenderHint(QPainter::SmoothPixmapTransform);
        const double cellWidth = strip.width() / thumbs.size();
        for (int i = 0; i < thumbs.size(); ++i) {
            const QRectF target(i * cellWidth, 0, cellWidth, strip.height());
            // Filled and cut to the cell, keeping the picture's shape.
            const QImage& image = thumbs[i];
            // Finds the largest area of the cell's shape that fits in the picture, then centres
            // it. For a cell of 60 by 40 and a picture of 160 by 90 that is 135 by 90, starting at
            // x = 12.5.
            QSizeF source = target.size();
            source.scale(image.size(), Qt::KeepAspectRatio);
            const QRectF from((image.width() - source.width()) / 2, (image.height() - source.height()) / 2,
                source.width(), source.height());
            cell.drawImage(target, image, from);
        }
        cell.end();
        stripCache_ = cache;
    }
    painter.save();
    painter.setClipPath(rounded);
    painter.drawPixmap(strip.topLeft(), stripCache_);
    painter.restore();
}

void TrimTimeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = stripRect();
    const double w = strip.width();
    const trim::TimelineGeometry g
        = trim::timelineGeometry(model_.startT(), model_.endT(), model_.playhead(), model_.duration(), w);

    paintStrip(painter, strip);

    // The parts outside the selection, dimmed within the strip's rounded shape.
    QPainterPath rounded;
    rounded.addRoundedRect(strip, 8, 8);
    // The clip must be undone before the playhead and the handles are drawn, since they reach
    // above and below the strip.
    painter.save();
    painter.setClipPath(rounded);
    const QColor dim(0, 0, 0, 153);
    painter.fillRect(QRectF(strip.left(), strip.top(), std::min(g.leftDimWidth, w), strip.height()), dim);
    painter.fillRect(QRectF(strip.left() + g.endX, strip.top(), std::min(g.rightDimWidth, w), strip.height()), dim);
    painter.restore();

    // The selection's frame.
    painter.setPen(QPen(kYellow, 3));
    painter.setBrush(Qt::NoBrush);
    // A pen 3 wide lies half on each side of its path, so the path is moved in by 1.5: for a
    // selection from 100 to 300 it runs from 101.5 to 298.5 and the line stays inside.
    painter.drawRoundedRect(QRectF(strip.left() + g.startX, strip.top(), g.frameWidth, strip.height()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);

    // The playhead, standing out above and below the strip, with a soft shadow.
    const QRectF playhead(strip.left() + g.playheadX, 0, 2, strip.height() + 2 * trim::kOverhang);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawRoundedRect(playhead.adjusted(-1, 0, 1, 1), 1.5, 1.5);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(playhead, 1, 1);

    // The handles, each with a grip.
    for (const double x : { g.startX, g.endX }) {
        const QRectF handle = handleRect(x);
        painter.setBrush(kYellow);
        painter.drawRoundedRect(handle, 4, 4);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(QRectF(handle.center().x() - 1, handle.center().y() - 8, 2, 16), 1, 1);
    }
}

void TrimTimeline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QRectF strip = stripRect();
    const trim::TimelineGeometry g
        = trim::timelineGeometry(model_.startT(), model_.endT(), model_.playhead(), model_.duration(), strip.width());
    const QPointF at = event->position();
    pressX_ = at.x();
    // The end handle is drawn over the start handle, so it is hit first.
    if (handleRect(g.endX).contains(at)) {
        drag_ = Drag::End;
        base_ = model_.endT();
    } else if (handleRect(g.startX).contains(at)) {
        drag_ = Drag::Start;
        base_ = model_.startT();
    } else {
        drag_ = Drag::Scrub;
    }
    // The press is the drag's first step: a handle held still already keeps the minimum
    // selection and shows its picture.
    dragTo(at.x());
    event->accept();
}

void TrimTimeline::mouseMoveEvent(QMouseEvent* event)
{
    // Another button's press leaves the mode at None, and its moves go on to the base class.
    if (drag_ == Drag::None)
        return QWidget::mouseMoveEvent(event);
    dragTo(event->position().x());
    event->accept();
}

// Measures from the press, not from the last move, so the steps do not add up: a press at 100
// followed by moves to 110 and 120 gives offsets of 10 and 20 from the same base_. The press
// itself comes through here with an offset of 0.
void TrimTimeline::dragTo(double x)
{
    const double w = stripRect().width();
    const double dx = x - pressX_;
    switch (drag_) {
    case Drag::Start: {
        // The end's current time goes in beside the offset, to limit how far the start can go. One
        // result serves both the model and the seek.
        const double start = trim::draggedStart(base_, dx, w, model_.duration(), model_.endT());
        model_.setStartT(start);
        emit seekRequested(start);
        break;
    }
    case Drag::End: {
        const double end = trim::draggedEnd(base_, dx, w, model_.duration(), model_.startT());
        model_.setEndT(end);
        emit seekRequested(end);
        break;
    }
    case Drag::Scrub:
        scrubTo(x);
        break;
    case Drag::None:
        break;
    }
}

void TrimTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    // pressX_ and base_ keep their old values; the next press sets what its mode reads.
    drag_ = Drag::None;
    event->accept();
}

void TrimTimeline::scrubTo(double x)
{
    const QRectF strip = stripRect();
    // While the button is held, moves arrive from outside the widget too, so the position passed
    // on can be below 0 or beyond the strip's width.
    emit seekRequested(trim::scrubTime(x - strip.left(), strip.width(), model_.duration()));
}

} // namespace bastovin

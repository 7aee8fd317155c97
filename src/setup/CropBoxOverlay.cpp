/*
 * Shows a crop as a box with handles, or a hint when the crop counts as the whole window, and
 * turns mouse drags into new crops. crop_ is the one source: relayout() derives the box, its label
 * and the accessible description from it. A press sets the drag state, moves go through
 * applyDrag() to setCrop(), and that relayouts, repaints and reports the change. The hint is
 * placed inside content_, so layoutHint() must follow relayout() whenever the content area
 * changes.
 */
#include "setup/CropBoxOverlay.h"

#include "setup/CropAccessibility.h"
#include "setup/CropTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace bastovin::setup {

namespace {

constexpr qreal hintPadding = 18;
constexpr qreal hintSpacing = 6;
constexpr qreal hintRadius = 14;
constexpr qreal hintSymbol = 30;
constexpr qreal labelPaddingX = 10;
constexpr qreal labelPaddingY = 4;
constexpr qreal borderWidth = 1.5;
constexpr qreal handleBorder = 2.5;

QFont hintTitleFont()
{
    return ui::fonts::headline();
}

QFont hintLineFont()
{
    return ui::fonts::caption();
}

QFont labelFont()
{
    return ui::fonts::weighted(ui::fonts::caption(), QFont::DemiBold);
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, opacity);
}

QColor black(qreal opacity)
{
    return QColor::fromRgbF(0, 0, 0, opacity);
}

Qt::CursorShape cursorFor(const CropHit& hit)
{
    if (hit.part == CropPart::box)
        return Qt::SizeAllCursor;
    if (hit.part == CropPart::background)
        return Qt::CrossCursor;
    // Opposite corners lie on the same diagonal and share a cursor, as do opposite edges.
    switch (hit.handle) {
    case CropHandle::tl:
    case CropHandle::br:
        return Qt::SizeFDiagCursor;
    case CropHandle::tr:
    case CropHandle::bl:
        return Qt::SizeBDiagCursor;
    case CropHandle::t:
    case CropHandle::b:
        return Qt::SizeVerCursor;
    case CropHandle::l:
    case CropHandle::r:
        return Qt::SizeHorCursor;
    }
    // Reached only if the handle holds a value outside the enumerators; it gives the function a
    // result on every path.
    return Qt::ArrowCursor;
}

} // namespace

CropBoxOverlay::CropBoxOverlay(QWidget* parent)
    : QWidget(parent)
    , fullWindowButton_(croptexts::confirm)
{
    installCropAccessibility();
    setAccessibleName(croptexts::cropBox);
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // follow the pointer over handles and box.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    // The hint is centred in content_, which relayout() sets, so the order matters.
    relayout();
    layoutHint();
}

void CropBoxOverlay::setCropRect(const QRectF& crop)
{
    setCrop(RectD::fromQRectF(crop));
}

void CropBoxOverlay::setCrop(const RectD& crop)
{
    // Nothing can be drawn or recorded from a box without area.
    if (crop.isEmpty())
        return;
    // Standardized before the comparison, so a box given from its opposite corner counts as the
    // same one. An unchanged crop sends no signal, which also stops a listener that writes the
    // crop back from causing a loop.
    const RectD standard = crop.standardized();
    if (standard == crop_)
        return;
    crop_ = standard;
    relayout();
    update();
    // Sent after the relayout, so a listener that asks for handleCenter() gets the new position.
    emit cropRectChanged(cropRect());
}

void CropBoxOverlay::setPointSize(QSizeF pointSize)
{
    if (pointSize == pointSize_)
        return;
    pointSize_ = pointSize;
    // The point size enters the size label alone, but the label's width and place depend on its
    // text, so all of it is laid out again.
    relayout();
    update();
}

void CropBoxOverlay::setContentMargin(int margin)
{
    if (margin == margin_)
        return;
    margin_ = std::max(0, margin);
    relayout();
    layoutHint();
    update();
}

void CropBoxOverlay::setFullWindowButton(const QString& buttonText)
{
    if (buttonText == fullWindowButton_)
        return;
    fullWindowButton_ = buttonText;
    layoutHint();
    update();
}

QPointF CropBoxOverlay::handleCenter(Handle handle) const
{
    return cropbox::handleAnchor(handle, box_);
}

CropHit CropBoxOverlay::hitAt(QPointF point) const
{
    return cropbox::hitTest(point, box_, showsBox_);
}

void CropBoxOverlay::relayout()
{
    content_ = QRectF(rect()).adjusted(margin_, margin_, -margin_, -margin_);
    // A widget smaller than its margins would give a negative size: 30 wide with a margin of 20
    // leaves -10. The content then becomes an empty rectangle at the margin's corner.
    if (content_.width() < 0 || content_.height() < 0)
        content_ = QRectF(content_.topLeft(), QSizeF(0, 0));
    // boxRect() gets just the content's size and works from its origin; the translation brings the
    // result into widget coordinates.
    box_ = cropbox::boxRect(crop_, content_.size()).translated(content_.topLeft());
    showsBox_ = !cropbox::isOverlayFull(crop_);

    label_ = cropbox::sizeLabelText(crop_, pointSize_);
    const QFontMetricsF metrics(labelFont());
    const QSizeF labelSize(metrics.horizontalAdvance(label_) + 2 * labelPaddingX, metrics.height() + 2 * labelPaddingY);
    // The box is moved back to the content's origin for the calculation, and the centre it returns
    // is moved out again.
    const QPointF centre
        = cropbox::sizeLabelCenter(box_.translated(-content_.topLeft()), content_.size()) + content_.topLeft();
    labelRect_ = QRectF(centre - QPointF(labelSize.width() / 2, labelSize.height() / 2), labelSize);
    refreshAccessibleText();
}

void CropBoxOverlay::layoutHint()
{
    hintTitle_ = QStaticText(croptexts::dragToSelect);
    hintLine_ = QStaticText(croptexts::fullWindowHint(fullWindowButton_));
    // The button's text comes from the caller; as plain text, characters such as < are shown and
    // not read as markup.
    for (QStaticText* text : { &hintTitle_, &hintLine_ })
        text->setTextFormat(Qt::PlainText);
    // Prepared with the fonts used in paintEvent(), because size() below must measure the text as
    // it will be drawn.
    hintTitle_.prepare(QTransform(), hintTitleFont());
    hintLine_.prepare(QTransform(), hintLineFont());
    const QSizeF title = hintTitle_.size();
    const QSizeF line = hintLine_.size();
    // The widest of symbol, title and line decides the width: 30, 120 and 200 give 200 + 36 = 236.
    // The height stacks all three with two gaps.
    const qreal width = std::max({ hintSymbol, title.width(), line.width() }) + 2 * hintPadding;
    const qreal height = hintSymbol + hintSpacing + title.height() + hintSpacing + line.height() + 2 * hintPadding;
    hintRect_ = QRectF(content_.center() - QPointF(width / 2, height / 2), QSizeF(width, height));
    const qreal mid = hintRect_.center().x();
    qreal y = hintRect_.top() + hintPadding;
    hintSymbolRect_ = QRectF(mid - hintSymbol / 2, y, hintSymbol, hintSymbol);
    y += hintSymbol + hintSpacing;
    hintTitleAt_ = QPointF(mid - title.width() / 2, y);
    y += title.height() + hintSpacing;
    hintLineAt_ = QPointF(mid - line.width() / 2, y);
}

void CropBoxOverlay::refreshAccessibleText()
{
    const QString description = showsBox_ ? label_ : croptexts::wholeWindow;
    // Runs on every relayout, so an unchanged description is not set again and assistive
    // technology is not notified for nothing.
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

void CropBoxOverlay::resizeEvent(QResizeEvent*)
{
    relayout();
    layoutHint();
}

void CropBoxOverlay::changeEvent(QEvent* event)
{
    // The text sizes are cached in the label and hint layouts, so a new font or style must measure
    // them again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
        layoutHint();
    }
    QWidget::changeEvent(event);
}

void CropBoxOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    if (!showsBox_) {
        painter.setBrush(black(0.45));
        painter.drawRoundedRect(hintRect_, hintRadius, hintRadius);
        ui::icons::paint(painter, ui::Icon::viewfinder, hintSymbolRect_, white(1));
        painter.setPen(white(1));
        painter.setFont(hintTitleFont());
        painter.drawStaticText(hintTitleAt_, hintTitle_);
        painter.setFont(hintLineFont());
        painter.drawStaticText(hintLineAt_, hintLine_);
        return;
    }

    // The outside of the box, darkened.
    QPainterPath dim;
    // With odd-even filling the box lies inside two rectangles and stays clear, while the rest of
    // the content is inside one and is darkened.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(content_);
    dim.addRect(box_);
    painter.fillPath(dim, black(0.55));

    // Rule of thirds.
    painter.setPen(QPen(white(0.28), 0.75));
    for (const qreal f : { 1.0 / 3.0, 2.0 / 3.0 }) {
        const qreal x = box_.left() + box_.width() * f;
        const qreal y = box_.top() + box_.height() * f;
        painter.drawLine(QPointF(x, box_.top()), QPointF(x, box_.bottom()));
        painter.drawLine(QPointF(box_.left(), y), QPointF(box_.right(), y));
    }

    // The box's border, inside its edge.
    painter.setPen(QPen(white(1), borderWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving in by half of 1.5, that is 0.75, keeps the whole
    // stroke within the box.
    const qreal inset = borderWidth / 2;
    painter.drawRect(box_.adjusted(inset, inset, -inset, -inset));

    const QColor accent = ui::theme::accent(palette());
    const qreal radius = cropbox::handleDiameter / 2;
    // Painted after the border so that the handles cover it, each as shadow, white disc and accent
    // ring.
    for (const CropHandle handle : allCropHandles) {
        const QPointF c = cropbox::handleAnchor(handle, box_);
        const QRectF circle(c.x() - radius, c.y() - radius, cropbox::handleDiameter, cropbox::handleDiameter);
        ui::shadows::paintRoundedRect(painter, circle, radius, { black(0.35), 2, {} });
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(1));
        painter.drawEllipse(circle);
        painter.setPen(QPen(accent, handleBorder));
        painter.setBrush(Qt::NoBrush);
        const qreal ring = handleBorder / 2;
        painter.drawEllipse(circle.adjusted(ring, ring, -ring, -ring));
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.7));
    painter.drawRoundedRect(labelRect_, labelRect_.height() / 2, labelRect_.height() / 2);
    painter.setPen(white(1));
    painter.setFont(labelFont());
    painter.drawText(labelRect_, Qt::AlignCenter, label_);
}

void CropBoxOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Sent for any left press, before the crop can change, and so also for a click that moves
    // nothing.
    emit editingStarted();
    pressAt_ = event->position();
    dragStart_.reset();
    newStart_.reset();
    const CropHit hit = hitAt(pressAt_);
    switch (hit.part) {
    case CropPart::handle:
        drag_ = Drag::resizing;
        dragHandle_ = hit.handle;
        // A resize begins at once with no minimum distance. The crop is kept as it was, since
        // later steps are reckoned from it.
        dragStart_ = crop_;
        break;
    case CropPart::box:
        // A press in the box or on the background waits for some travel, so that a plain click
        // leaves the crop alone.
        drag_ = Drag::pendingMove;
        break;
    case CropPart::background:
        drag_ = Drag::pendingDraw;
        break;
    }
    event->accept();
}

void CropBoxOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    const qreal travelled = QLineF(pressAt_, position).length();
    switch (drag_) {
    case Drag::none:
        updateCursor(hitAt(position));
        return;
    case Drag::pendingMove:
        if (travelled < cropbox::moveDistance)
            return;
        // Leaves the switch and applies this same event, so the box catches up with the pointer
        // from the press point. The distance is not tested again, and the box can be dragged back
        // to where it began.
        drag_ = Drag::moving;
        dragStart_ = crop_;
        break;
    case Drag::pendingDraw:
        if (travelled < cropbox::drawDistance)
            return;
        drag_ = Drag::drawing;
        // The new box starts where the button went down and not where the distance was reached.
        newStart_ = toContent(pressAt_);
        break;
    case Drag::moving:
    case Drag::drawing:
    case Drag::resizing:
        break;
    }
    applyDrag(position);
    event->accept();
}

void CropBoxOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || drag_ == Drag::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    endDrag();
    // The cursor was left alone during the drag, so it is set now for whatever lies under the
    // pointer.
    updateCursor(hitAt(event->position()));
    event->accept();
}

// The translation runs from the press and is applied to the crop kept at the start, not to the
// current one. Moves to 10 and then 25 pixels from the press shift the box by 25, not 35, and
// limits met in one step do not carry into the next.
void CropBoxOverlay::applyDrag(QPointF position)
{
    const QPointF translation = position - pressAt_;
    switch (drag_) {
    case Drag::drawing:
        // newStart_ is filled when the state becomes drawing, and dragStart_ when it becomes
        // moving or resizing; a new path into these states must do the same before the values are
        // read here.
        setCrop(cropbox::drawRect(*newStart_, toContent(position), content_.size(), minSize_));
        break;
    case Drag::moving:
        setCrop(cropbox::moveRect(*dragStart_, translation, content_.size()));
        break;
    case Drag::resizing:
        setCrop(cropbox::resizeRect(*dragStart_, dragHandle_, translation, content_.size(), minSize_));
        break;
    case Drag::none:
    case Drag::pendingMove:
    case Drag::pendingDraw:
        break;
    }
}

void CropBoxOverlay::endDrag()
{
    drag_ = Drag::none;
    dragStart_.reset();
    newStart_.reset();
}

void CropBoxOverlay::updateCursor(const CropHit& hit)
{
    const Qt::CursorShape shape = cursorFor(hit);
    if (cursor().shape() != shape)
        setCursor(shape);
}

} // namespace bastovin::setup

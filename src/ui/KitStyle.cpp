/*
 * Draws push buttons, check boxes, radio buttons, text fields, drop-down lists and scroll bars in
 * rounded shapes, and passes other elements on to a Fusion base style. The drawing methods pick a
 * painter from the element type and the option's state flags; buttons and drop-down lists share
 * one face, check boxes and radio buttons one indicator. Scroll bar geometry is worked out in one
 * place, which painting and hit testing both ask, so what is seen and what is clicked agree. The
 * style keeps no state of its own: each call works from the option, painter and widget it is
 * given.
 */
#include "ui/KitStyle.h"

#include "ui/Icons.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace bastovin::ui {

namespace {

constexpr qreal faceRadius = 6;
constexpr int scrollBarExtent = 11;
// Taken off both sides of the handle: a bar 11 pixels thick shows a handle of 7, while the full 11
// still respond to the pointer.
constexpr int scrollHandleInset = 2;

bool isDark(const QStyleOption* option)
{
    return theme::isDark(option->palette);
}

// The raised face of a button or a drop-down list.
void paintFace(QPainter* painter, const QRectF& rect, const QStyleOption* option, bool accent)
{
    const QPalette& pal = option->palette;
    const bool dark = isDark(option);
    const bool enabled = option->state & QStyle::State_Enabled;
    // State_On counts as down too, so a checked button keeps the pressed look after release.
    const bool down = option->state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hover = enabled && (option->state & QStyle::State_MouseOver);
    // The pixel left free on each side gives the shadow and the focus ring room outside the face.
    const QRectF face = rect.adjusted(1, 1, -1, -1);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so shadow, fill and border fade together; the restore at the
    // end keeps the fading away from whatever is painted next.
    if (!enabled)
        painter->setOpacity(0.5);
    shadows::paintRoundedRect(
        *painter, face, faceRadius, { QColor(0, 0, 0, dark ? 70 : 26), 1.5, { 0, 0.5 } });
    QColor fill;
    if (accent) {
        // Pressed wins over hover, since a button held down is normally under the pointer as well.
        // A factor of 115 divides the colour's brightness by 1.15, so 230 becomes 200.
        fill = down ? theme::accent(pal).darker(115) : hover ? theme::accentHover(pal) : theme::accent(pal);
    } else {
        // The Active group is asked for by name, so the face keeps its colour when the window
        // loses focus; the disabled look comes from the opacity above. In dark schemes the fill is
        // white at 38 of 255, about 15 percent, less when pressed and more under the pointer.
        fill = dark ? QColor(255, 255, 255, 38) : pal.color(QPalette::Active, QPalette::Base);
        if (down)
            fill = dark ? QColor(255, 255, 255, 22) : theme::mix(fill, theme::primary(pal), 0.10);
        else if (hover)
            fill = dark ? QColor(255, 255, 255, 50) : theme::mix(fill, theme::primary(pal), 0.04);
        // Opaque under the translucent face, so the face looks the same on any surface.
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal.color(QPalette::Active, QPalette::Window));
        painter->drawRoundedRect(face, faceRadius, faceRadius);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(face, faceRadius, faceRadius);
    if (!accent) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(hover ? theme::controlBorderHover(pal) : theme::controlBorder(pal), 1));
        // The half pixel moves the centre line of the 1 pixel pen inwards, so the border lies
        // wholly on the face instead of straddling its edge. The radius shrinks by the same half,
        // 6 to 5.5, to keep the corners concentric.
        painter->drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), faceRadius - 0.5, faceRadius - 0.5);
    }
    // Both flags are needed: a button focused by the keyboard gets the ring, one focused by a
    // plain click does not.
    if (option->state & QStyle::State_HasFocus && option->state & QStyle::State_KeyboardFocusChange) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(theme::focusRing(pal), 3));
        painter->drawRoundedRect(face.adjusted(-1, -1, 1, 1), faceRadius + 1, faceRadius + 1);
    }
    painter->restore();
}

// Draws a check box or, when `round` is set, a radio button. With the 16 pixel size from
// pixelMetric the box is 15 wide, so a radio button gets a radius of 7.5, a full circle, and a dot
// of radius 3.
void paintIndicator(QPainter* painter, const QStyleOption* option, bool round)
{
    const QPalette& pal = option->palette;
    const bool dark = isDark(option);
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool on = option->state & QStyle::State_On;
    // The third state of a check box, neither on nor off. It takes the accent fill like a checked
    // one, but with a dash in place of the mark.
    const bool partial = option->state & QStyle::State_NoChange;
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = round ? box.width() / 2 : 4;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.45);
    if (on || partial) {
        QColor fill = theme::accent(pal);
        if (option->state & QStyle::State_Sunken)
            fill = fill.darker(115);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(box, radius, radius);
        if (round) {
            painter->setBrush(Qt::white);
            painter->drawEllipse(box.center(), box.width() * 0.2, box.width() * 0.2);
        } else if (partial) {
            painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(
                QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
        } else {
            icons::paint(*painter, Icon::checkmark, box.adjusted(2, 2, -2, -2), Qt::white);
        }
    } else {
        painter->setBrush(dark ? QColor(255, 255, 255, 24) : pal.color(QPalette::Active, QPalette::Base));
        const bool hover = enabled && (option->state & QStyle::State_MouseOver);
        painter->setPen(QPen(hover ? theme::controlBorderHover(pal) : theme::controlBorder(pal), 1));
        painter->drawRoundedRect(box, radius, radius);
    }
    if (option->state & QStyle::State_HasFocus && option->state & QStyle::State_KeyboardFocusChange) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(theme::focusRing(pal), 2.5));
        painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
    painter->restore();
}

} // namespace

// The proxy takes ownership of the Fusion style created here and deletes it with itself.
KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

// With the hover attribute Qt repaints a widget when the pointer enters or leaves it. Without it
// the hover colours in paintFace and paintIndicator could appear late or linger until something
// else caused a repaint.
void KitStyle::polish(QWidget* widget)
{
    // The faces change under the pointer.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
    QProxyStyle::polish(widget);
}

void KitStyle::unpolish(QWidget* widget)
{
    QProxyStyle::unpolish(widget);
}

QSize KitStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    // Fusion measures first and the extra is added to its answer: a push button it makes 80 by 24
    // becomes 88 by 28. A drop-down list grows in height only.
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // A little more room than Fusion gives, for the rounded faces.
    switch (type) {
    case CT_PushButton:
        return result + QSize(8, 4);
    case CT_ComboBox:
        return result + QSize(0, 4);
    default:
        return result;
    }
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    // Lower limit for the handle in subControlRect, so that long content still leaves something to
    // grab: a 200 pixel bar with range 10000 and page 100 would give a handle of 1, and gets 28.
    case PM_ScrollBarSliderMin:
        return 28;
    // Width and height must stay equal, because paintIndicator takes the radius of a radio button
    // from the width alone.
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return 16;
    // Frames of other widgets, and calls without a widget, keep Fusion's width.
    case PM_DefaultFrameWidth:
        // Text in a field keeps clear of its rounded edge.
        if (qobject_cast<const QLineEdit*>(widget))
            return 4;
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// Divides a scroll bar into the part before the handle, the handle and the part after it. With
// values 0 to 300, a page of 100 and a track of 200, the handle is 200 * 100 / 400 = 50 long. At
// value 150 it starts halfway along the free 150, at 75, so the parts cover 0 to 75, 75 to 125 and
// 125 to 200.
QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
    SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // The whole bar is the track: no arrow buttons.
    const QRect track = option->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    // Widened before the subtraction, as the distance between two int limits can exceed an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // With no range the handle fills the track, which drawComplexControl takes as the sign that
    // there is nothing to scroll.
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar->pageStep);
        handle = int(std::clamp<qint64>(qint64(length) * page / (range + page),
            pixelMetric(PM_ScrollBarSliderMin, option, widget), length));
    }
    // Mapped onto the length the handle leaves free, so at the maximum its end meets the end of
    // the track. The slider position, not the value, is used, so the handle follows a drag even
    // when the value is updated only on release.
    const int start = sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(track.x() + from, track.y(), size, track.height())
                          : QRect(track.x(), track.y() + from, track.width(), size);
    };
    switch (subControl) {
    case SC_ScrollBarSlider:
        return along(start, handle);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + handle, length - start - handle);
    // QScrollBar turns a drag into a value from the groove and the handle, so the groove has to be
    // the same track the handle was placed on.
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

// The three parts tile the track without overlapping, so the order of the tests does not affect
// the result. A part of zero length, such as the one before the handle at the minimum, contains no
// point and is passed over.
QStyle::SubControl KitStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    const QPoint& position, const QWidget* widget) const
{
    if (control == CC_ScrollBar && qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        for (const SubControl part : { SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage })
            if (subControlRect(control, option, part, widget).contains(position))
                return part;
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, position, widget);
}

void KitStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonCommand: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // The default button of a dialog gets the accent face; drawControl makes the same test to
        // give its label a matching colour.
        const bool accent = button && (button->features & QStyleOptionButton::DefaultButton);
        paintFace(painter, QRectF(option->rect), option, accent);
        return;
    }
    case PE_IndicatorCheckBox:
        paintIndicator(painter, option, false);
        return;
    case PE_IndicatorRadioButton:
        paintIndicator(painter, option, true);
        return;
    case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A field with its frame turned off reports a line width of 0 and is left to Fusion. A
        // framed one reports the 4 from pixelMetric.
        if (!frame || frame->lineWidth <= 0) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPalette& pal = option->palette;
        const bool dark = isDark(option);
        const QRectF field = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(theme::controlBorder(pal), 1));
        painter->setBrush(dark ? QColor(255, 255, 255, 16) : pal.color(QPalette::Active, QPalette::Base));
        painter->drawRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        // Unlike the button faces, a field shows its ring however the focus arrived, by click or
        // by key.
        if (option->state & State_HasFocus) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(theme::focusRing(pal), 2));
            painter->drawRoundedRect(field, 6, 6);
        }
        painter->restore();
        return;
    }
    case PE_FrameLineEdit:
        return; // drawn with the panel
    case PE_FrameFocusRect:
        return; // the faces show focus themselves
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == CE_PushButtonLabel) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (button->features & QStyleOptionButton::DefaultButton)) {
            // The option is const, so the change goes into a copy. Setting the role without a
            // group covers active, inactive and disabled alike, so the label is white in each of
            // them.
            QStyleOptionButton white = *button;
            white.palette.setColor(QPalette::ButtonText, Qt::white);
            QProxyStyle::drawControl(element, &white, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KitStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar && qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (!(option->state & State_Enabled) || handle == option->rect)
            return; // nothing to scroll
        // The active part is the one the pointer acts on, so pointing at or pressing the empty
        // track leaves the handle at its resting opacity.
        const bool active = option->activeSubControls & SC_ScrollBarSlider;
        const bool pressed = active && (option->state & State_Sunken);
        const bool hovered = active && (option->state & State_MouseOver);
        const qreal opacity = pressed ? 0.48 : hovered ? 0.36 : 0.24;
        const QRectF face = QRectF(handle).adjusted(
            scrollHandleInset, scrollHandleInset, -scrollHandleInset, -scrollHandleInset);
        // Half the shorter side makes the ends semicircles in either orientation, 3.5 for a handle
        // 7 thick.
        const qreal radius = std::min(face.width(), face.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::withOpacity(theme::primary(option->palette), opacity));
        painter->drawRoundedRect(face, radius, radius);
        painter->restore();
        return;
    }
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // An editable list holds a text field of its own and is drawn by Fusion as a whole.
    if (control == CC_ComboBox && combo && !combo->editable) {
        paintFace(painter, QRectF(option->rect), option, false);
        const QRect arrow = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
        const qreal side = 12;
        QColor colour = theme::primary(option->palette);
        // paintFace has already restored the painter, so its fading no longer applies and the
        // arrow needs its own.
        if (!(option->state & State_Enabled))
            colour = theme::withOpacity(colour, 0.45);
        // The centre of an integer rectangle names a pixel, and the half step moves to that
        // pixel's middle. For an arrow area 21 wide starting at 0, the centre is 10, the middle
        // 10.5, and the glyph runs from 4.5 to 16.5.
        const QRectF glyph(
            QPointF(arrow.center()) - QPointF(side / 2, side / 2) + QPointF(0.5, 0.5), QSizeF(side, side));
        painter->save();
        // Moving the origin to the glyph's centre and back makes the quarter turn happen in place;
        // it is clockwise, so what points right ends up pointing down.
        painter->translate(glyph.center());
        painter->rotate(90);
        painter->translate(-glyph.center());
        icons::paint(*painter, Icon::chevronRight, glyph, colour);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace bastovin::ui

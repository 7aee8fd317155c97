/*
 * Shows a capturable window as a card: a preview on top, a row with application icon, title and
 * glyph, and a caption below. The setters store what they are given and repaint; those that can
 * change whether a spinner is due also refresh the spinner ticks, after the fields are up to date.
 * The preview shows the thumbnail if there is one, else a spinner for a window on screen, else the
 * icon and a line saying where the window is. The height calculation and the layout use the same
 * measures and have to be changed together.
 */
#include "ui/WindowCard.h"

#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitTexts.h"
#include "ui/PlainText.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace bastovin::ui {

namespace {

constexpr qreal padding = 10;
constexpr qreal spacing = 9;
constexpr qreal aspect = 1.6;
constexpr qreal previewRadius = 10;
constexpr qreal pictureInset = 4;
constexpr qreal pictureRadius = 8;
constexpr qreal rowIconSize = 16;
constexpr qreal rowSpacing = 6;
constexpr qreal offscreenIconSize = 40;
constexpr qreal badgeInset = 8;

QFont titleFont()
{
    return fonts::weighted(fonts::subheadline(), QFont::Medium);
}

QFont glyphFont()
{
    return fonts::weighted(fonts::caption(), QFont::DemiBold);
}

QFont badgeFont()
{
    return fonts::weighted(fonts::caption2(), QFont::Bold);
}

qreal rowHeight()
{
    // The row is at least as high as its icon, so a small title font does not cut into it.
    return std::max(rowIconSize, QFontMetricsF(titleFont()).height());
}

qreal captionHeight()
{
    return QFontMetricsF(fonts::caption()).height();
}

} // namespace

WindowCard::WindowCard(QWidget* parent)
    : CardButton(14, parent)
    , ticks_(new SpinnerTicks(this, [this] { return showsSpinner(); }))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The preview keeps its proportions, so the card's height follows from its width; this makes
    // layouts ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WindowCard::setWindow(const CaptureWindow& window)
{
    windowId_ = window.id;
    // An untitled window goes by its application's name.
    title_ = window.title.isEmpty() ? window.appName : window.title;
    caption_ = texts::windowCaption(window.appName, window.sizeLabel());
    // Only a change of on-screen state touches the whereabouts. A window already known to be
    // minimized stays so when its details are set again while it is off screen; one that has just
    // left the screen counts as on another workspace until setWhereabouts() says otherwise.
    if (window.isOnScreen != onScreen_) {
        onScreen_ = window.isOnScreen;
        if (onScreen_)
            whereabouts_ = Whereabouts::onScreen;
        else if (whereabouts_ == Whereabouts::onScreen)
            whereabouts_ = Whereabouts::otherWorkspace;
    }
    refreshTexts();
    ticks_->refresh();
    update();
}

void WindowCard::setWhereabouts(Whereabouts whereabouts)
{
    if (whereabouts == whereabouts_)
        return;
    whereabouts_ = whereabouts;
    // Both fields describe the same state, and the spinner and preview read this one, so they are
    // kept in step.
    onScreen_ = whereabouts == Whereabouts::onScreen;
    ticks_->refresh();
    update();
}

void WindowCard::setFullScreen(bool fullScreen)
{
    if (fullScreen == fullScreen_)
        return;
    fullScreen_ = fullScreen;
    update();
}

void WindowCard::setThumbnail(const QImage& thumbnail)
{
    if (!thumbnail_.setImage(thumbnail))
        return;
    // A first picture ends the need for a spinner, so the card can leave the shared clock.
    ticks_->refresh();
    update();
}

void WindowCard::setAppIcon(const QIcon& icon)
{
    appIcon_ = icon;
    update();
}

void WindowCard::setLeadsToTabs(bool leadsToTabs)
{
    if (leadsToTabs == leadsToTabs_)
        return;
    leadsToTabs_ = leadsToTabs;
    update();
}

bool WindowCard::showsSpinner() const
{
    // Must agree with the spinner branch in paintPreview(): if this were false while a spinner is
    // painted, the clock would not repaint the card for it.
    return thumbnail_.isNull() && onScreen_;
}

int WindowCard::heightForWidth(int width) const
{
    const QMargins margins = shadowMargins();
    const qreal inner = std::max(0.0, width - margins.left() - margins.right() - 2 * padding);
    // Adds up the same stack that layoutFor() places. For a card 300 wide without shadow margins,
    // the preview is 280 / 1.6 = 175 high; paddings and gaps add 10 + 9 + 9 + 10 = 38, and the row
    // and caption heights come on top.
    return qCeil(margins.top() + padding + inner / aspect + spacing + rowHeight() + spacing + captionHeight()
        + padding + margins.bottom());
}

QSize WindowCard::sizeHint() const
{
    return sizeForCardWidth(300);
}

QSize WindowCard::minimumSizeHint() const
{
    return sizeForCardWidth(160);
}

WindowCard::Layout WindowCard::layoutFor(const QRectF& card) const
{
    Layout layout;
    const QRectF inner = card.adjusted(padding, padding, -padding, -padding);
    layout.preview = QRectF(inner.left(), inner.top(), inner.width(), inner.width() / aspect);
    const qreal rowTop = layout.preview.bottom() + spacing;
    // Icon and glyph are centred on this line, so they stay level with the title whatever their
    // sizes.
    const qreal rowMid = rowTop + rowHeight() / 2;
    layout.rowIcon = QRectF(inner.left(), rowMid - rowIconSize / 2, rowIconSize, rowIconSize);
    const qreal glyphSize = fonts::symbolSize(glyphFont());
    layout.glyph = QRectF(inner.right() - glyphSize, rowMid - glyphSize / 2, glyphSize, glyphSize);
    const qreal titleLeft = layout.rowIcon.right() + rowSpacing;
    // The title gets what is left between icon and glyph; on a very narrow card that would be
    // negative, so it stops at 0.
    layout.title
        = QRectF(titleLeft, rowTop, std::max(0.0, layout.glyph.left() - rowSpacing - titleLeft), rowHeight());
    layout.caption = QRectF(inner.left(), rowTop + rowHeight() + spacing, inner.width(), captionHeight());
    return layout;
}

void WindowCard::paintContent(QPainter& painter, const QRectF& card)
{
    const Layout layout = layoutFor(card);
    paintPreview(painter, layout.preview);

    if (!appIcon_.isNull())
        appIcon_.paint(&painter, layout.rowIcon.toAlignedRect());

    painter.setFont(titleFont());
    painter.setPen(theme::primary(palette()));
    // Measured with the font just set on the painter, so the cut matches what is drawn.
    const QString title
        = QFontMetricsF(painter.font()).elidedText(title_, Qt::ElideRight, layout.title.width());
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, title);

    const bool emphasised = isHovering() || isSelected();
    const QColor glyphColour
        = emphasised ? theme::accent(palette()) : theme::withOpacity(theme::secondary(palette()), 0.6);
    icons::paint(painter, leadsToTabs_ ? Icon::chevronRight : Icon::recordCircle, layout.glyph, glyphColour);

    painter.setFont(fonts::caption());
    painter.setPen(theme::secondary(palette()));
    const QString caption
        = QFontMetricsF(painter.font()).elidedText(caption_, Qt::ElideRight, layout.caption.width());
    painter.drawText(layout.caption, Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void WindowCard::paintPreview(QPainter& painter, const QRectF& preview)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::quaternaryFill(palette()));
    painter.drawRoundedRect(preview, previewRadius, previewRadius);

    if (!thumbnail_.isNull()) {
        // The picture sits 4 inside the preview, so the quiet fill shows as a border round it.
        thumbnail_.paint(painter, preview.adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset),
            pictureRadius, devicePixelRatioF());
    } else if (onScreen_) {
        const QRectF spinner(preview.center() - QPointF(8, 8), QSizeF(16, 16));
        Spinner::paint(
            painter, spinner, theme::withOpacity(theme::primary(palette()), 0.8), Spinner::currentPhase());
    } else {
        const QFont font = fonts::caption();
        const QFontMetricsF metrics(font);
        const qreal groupHeight = offscreenIconSize + 6 + metrics.height();
        const qreal top = preview.center().y() - groupHeight / 2;
        const QRectF iconRect(
            preview.center().x() - offscreenIconSize / 2, top, offscreenIconSize, offscreenIconSize);
        if (!appIcon_.isNull())
            appIcon_.paint(&painter, iconRect.toAlignedRect());
        painter.setFont(font);
        painter.setPen(theme::secondary(palette()));
        // Anything other than minimized reads as being on another workspace, as this branch is
        // reached only off screen.
        const QString where
            = whereabouts_ == Whereabouts::minimized ? texts::minimized : texts::onAnotherWorkspace;
        // The box spans the preview but the text is cut at 8 less, which leaves at least 4 free on
        // each side.
        painter.drawText(QRectF(preview.left(), iconRect.bottom() + 6, preview.width(), metrics.height()),
            Qt::AlignHCenter | Qt::AlignVCenter,
            metrics.elidedText(where, Qt::ElideRight, preview.width() - 8));
    }

    // Drawn last, so the badge lies over the thumbnail as well as over the icon and text.
    if (!onScreen_ && fullScreen_) {
        const QFont font = badgeFont();
        const QFontMetricsF metrics(font);
        const qreal symbol = fonts::symbolSize(font);
        const qreal height = std::max(symbol, metrics.height()) + 6;
        // From left to right: margin 7, symbol, gap 4, text, margin 7. A symbol of 10 and a text
        // of 50 make 78.
        const qreal width = 7 + symbol + 4 + metrics.horizontalAdvance(texts::fullScreen) + 7;
        const QRectF badge(preview.left() + badgeInset, preview.top() + badgeInset, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::material(palette(), 0.92));
        // A radius of half the height rounds the ends into a capsule.
        painter.drawRoundedRect(badge, height / 2, height / 2);
        icons::paint(painter, Icon::arrowUpLeftAndArrowDownRight,
            QRectF(badge.left() + 7, badge.center().y() - symbol / 2, symbol, symbol),
            theme::primary(palette()));
        painter.setFont(font);
        painter.setPen(theme::primary(palette()));
        painter.drawText(QRectF(badge.left() + 7 + symbol + 4, badge.top(), width, height),
            Qt::AlignLeft | Qt::AlignVCenter, texts::fullScreen);
    }
}

void WindowCard::refreshTexts()
{
    // The tool tip and the accessible name carry the whole title, which the painted row may cut
    // short.
    setToolTip(plainToolTip(title_));
    setAccessibleName(title_);
    setAccessibleDescription(caption_);
}

} // namespace bastovin::ui

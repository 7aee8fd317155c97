/*
 * Paints a browser tab as a card and works out how tall that card must be for a given width. The
 * setters store the tab, its preview and the busy flag, and ask for a repaint when something has
 * changed; painting reads just that stored state. The height calculation and the painting use the
 * same paddings, aspect and fonts, so a change to one has to be made in the other.
 */
#include "setup/TabCard.h"

#include "setup/SetupTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace bastovin::setup {

using namespace bastovin::ui;

namespace {

constexpr qreal padding = 10;
constexpr qreal spacing = 8;
constexpr qreal textSpacing = 2;
// Width over height of the picture area: 160 wide gives 100 high.
constexpr qreal aspect = 1.6;
constexpr qreal areaRadius = 10;
constexpr qreal pictureInset = 4;
constexpr qreal pictureRadius = 8;
constexpr qreal badgeInset = 8;
constexpr qreal globeSize = 22; // the symbol at the size of a title

QFont titleFont()
{
    return fonts::weighted(fonts::subheadline(), QFont::Medium);
}

QFont badgeFont()
{
    return fonts::weighted(fonts::caption2(), QFont::Bold);
}

// The title line, the gap and the site line, in the fonts paintContent uses; different fonts there
// would make the text overrun the card.
qreal textBlockHeight()
{
    return QFontMetricsF(titleFont()).height() + textSpacing + QFontMetricsF(fonts::caption()).height();
}

} // namespace

// The ticks ask the callback whether the spinner is needed, so they follow busy_ without a copy of
// it. The height-for-width flag on the size policy makes layouts take the card's height from its
// width.
TabCard::TabCard(QWidget* parent)
    : CardButton(14, parent)
    , ticks_(new SpinnerTicks(this, [this] { return busy_; }))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TabCard::setTab(const Tab& tab)
{
    // A fresh listing hands every kept card its tab again; an unchanged one stops here without a
    // repaint.
    if (tab == tab_)
        return;
    tab_ = tab;
    setSelected(tab.isActive);
    setToolTip(ui::plainToolTip(tab.url));
    setAccessibleName(tab.displayTitle());
    // The badge is painted, not a widget, so assistive technology learns of the active tab through
    // the description.
    setAccessibleDescription(tab.isActive ? texts::showingNow : tab.host());
    update();
}

void TabCard::setThumbnail(const QImage& thumbnail)
{
    if (thumbnail_.setImage(thumbnail))
        update();
}

void TabCard::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    // Must follow the assignment above, because the ticks' callback reads busy_.
    ticks_->refresh();
    update();
}

int TabCard::heightForWidth(int width) const
{
    const QMargins margins = shadowMargins();
    // The shadow margins belong to the widget but not to the card's content. Clamped at zero so
    // that a very narrow width can't give a negative picture height.
    const qreal inner = std::max(0.0, width - margins.left() - margins.right() - 2 * padding);
    // With 160 left inside, this is 10 + 100 + 8 + the text + 10, plus the shadow margins, rounded
    // up so that fractional font heights are not cut off.
    return qCeil(
        margins.top() + padding + inner / aspect + spacing + textBlockHeight() + padding + margins.bottom());
}

QSize TabCard::sizeHint() const
{
    return sizeForCardWidth(240);
}

QSize TabCard::minimumSizeHint() const
{
    return sizeForCardWidth(140);
}

void TabCard::paintContent(QPainter& painter, const QRectF& card)
{
    // From here downwards the steps mirror heightForWidth: picture, spacing, title, text spacing,
    // site.
    const QRectF inner = card.adjusted(padding, padding, -padding, -padding);
    const QRectF area(inner.left(), inner.top(), inner.width(), inner.width() / aspect);
    paintPicture(painter, area);

    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    const QRectF titleRect(inner.left(), area.bottom() + spacing, inner.width(), titleMetrics.height());
    painter.setFont(title);
    painter.setPen(theme::primary(palette()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(tab_.displayTitle(), Qt::ElideRight, titleRect.width()));

    const QFont caption = fonts::caption();
    const QFontMetricsF captionMetrics(caption);
    const QRectF hostRect(
        inner.left(), titleRect.bottom() + textSpacing, inner.width(), captionMetrics.height());
    painter.setFont(caption);
    painter.setPen(theme::secondary(palette()));
    painter.drawText(hostRect, Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(tab_.host(), Qt::ElideRight, hostRect.width()));
}

void TabCard::paintPicture(QPainter& painter, const QRectF& area)
{
    const QPalette& pal = palette();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::quaternaryFill(pal));
    painter.drawRoundedRect(area, areaRadius, areaRadius);

    if (!thumbnail_.isNull()) {
        thumbnail_.paint(painter, area.adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset),
            pictureRadius, devicePixelRatioF());
    } else {
        const QFont caption = fonts::caption();
        const QFontMetricsF metrics(caption);
        // Symbol, gap and text are centred as one block: with text 16 high the group is 44, so it
        // starts 22 above the middle.
        const qreal group = globeSize + 6 + metrics.height();
        const qreal top = area.center().y() - group / 2;
        icons::paint(painter, Icon::globe,
            QRectF(area.center().x() - globeSize / 2, top, globeSize, globeSize), theme::secondary(pal));
        const QRectF host(area.left() + 8, top + globeSize + 6, area.width() - 16, metrics.height());
        painter.setFont(caption);
        painter.setPen(theme::secondary(pal));
        painter.drawText(
            host, Qt::AlignCenter, metrics.elidedText(tab_.host(), Qt::ElideRight, host.width()));
    }

    if (busy_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 89)); // black at 0.35
        painter.drawRoundedRect(area, areaRadius, areaRadius);
        // The phase is asked for at paint time and not stored in the card; the ticks see to the
        // repaints that make it move.
        Spinner::paint(painter, QRectF(area.center() - QPointF(8, 8), QSizeF(16, 16)), Qt::white,
            Spinner::currentPhase());
    }

    if (tab_.isActive) {
        const QFont font = badgeFont();
        const QFontMetricsF metrics(font);
        // Three pixels above and below the text and seven at each side; a radius of half the
        // height makes the ends round.
        const qreal height = metrics.height() + 6;
        const qreal width = metrics.horizontalAdvance(texts::showingNow) + 14;
        const QRectF badge(area.right() - badgeInset - width, area.top() + badgeInset, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::accent(pal));
        painter.drawRoundedRect(badge, height / 2, height / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, texts::showingNow);
    }
}

void TabCard::changeEvent(QEvent* event)
{
    // A card that can't be clicked looks it: dimmed and without the hover look.
    if (event->type() == QEvent::EnabledChange)
        setDimmed(!isEnabled());
    CardButton::changeEvent(event);
}

} // namespace bastovin::setup

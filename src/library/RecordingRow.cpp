#include "library/RecordingRow.h"

#include "library/LibraryAccessibility.h"
#include "library/RecordingsTexts.h"
#include "library/RecordingsViewState.h"
#include "library/RecordingsViewModel.h"
#include "model/Formatting.h"
#include "ui/AnimatedValue.h"
#include "ui/CachedPicture.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolTip>
#include <QtMath>
#include <utility>

namespace bastovin {

namespace {

constexpr qreal padding = 10;
constexpr qreal spacing = 14;
constexpr qreal radius = 14;
constexpr qreal checkSize = 20;
constexpr QSizeF thumbnailSize { RecordingsViewModel::kThumbnailShown };
constexpr qreal thumbnailRadius = 9;
constexpr qreal playBadgeSize = 34;
constexpr qreal badgeInset = 5;
constexpr qreal textSpacing = 6;
constexpr qreal chipSpacing = 6;
constexpr qreal minimumGap = 8;
constexpr QSizeF buttonSize { 32, 30 };
constexpr qreal buttonSpacing = 4;
constexpr qreal buttonRadius = 8;
constexpr qreal restingActionsOpacity = 0.8; // still 3:1 against the row
constexpr ui::EaseOut rowMotion { 120 };

QFont nameFont()
{
    return ui::fonts::headline();
}

QFont chipFont()
{
    return ui::fonts::caption();
}

QFont incompleteFont()
{
    return ui::fonts::weighted(ui::fonts::caption(), QFont::Medium);
}

qreal chipHeight()
{
    return std::max<qreal>(QFontMetricsF(chipFont()).height(), ui::fonts::symbolSize(chipFont())) + 6;
}

qreal actionsWidth()
{
    return RecordingRow::actionCount * buttonSize.width() + (RecordingRow::actionCount - 1) * buttonSpacing;
}

ui::Icon actionIcon(RecordingRow::Action action)
{
    switch (action) {
    case RecordingRow::Action::play:
        return ui::Icon::playFill;
    case RecordingRow::Action::reveal:
        return ui::Icon::folder;
    case RecordingRow::Action::trash:
        break;
    }
    return ui::Icon::trash;
}

// The locale's long date without the weekday and with short month names: "Mar 5, 2025" in
// English, "5. März 2025" in German.
QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// A rounded rectangle's fill and its 1 px border inside the edge. Drawn straight, the raster
// engine hands a fill or outline as tall as a row to Qt's thread pool in parts and waits for
// them; drawn into a picture once, a row only copies it.
struct RoundedFrame {
    qreal radius;
    QColor fill;
    QColor border;

    void paint(QPainter& painter, const QRectF& bounds) const
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (fill.alpha() > 0)
            painter.drawRoundedRect(bounds, radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.restore();
    }

    // Rows at rest share a handful of these.
    QPixmap picture(QSize size, qreal ratio) const
    {
        const QString key = QStringLiteral("bastovin.roundedFrame:%1x%2@%3:%4:%5:%6")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio)
                                .arg(radius)
                                .arg(fill.rgba64(), 16, 16)
                                .arg(border.rgba64(), 16, 16);
        return ui::cachedPicture(key, size, ratio,
            [this, size](QPainter& painter) { paint(painter, QRectF(QPointF(0, 0), QSizeF(size))); });
    }
};

} // namespace

RecordingRowLook RecordingRowLook::of(const RecordingItem& item, bool selecting, bool hovering)
{
    RecordingRowLook look;
    const bool picture = item.thumbnail.has_value() && !item.thumbnail->isNull();
    if (!picture)
        look.placeholder = item.metadataLoaded && !item.duration ? ui::Icon::filmBadgeExclamationmark : ui::Icon::film;
    look.chips = { dateText(item.date), formatByteCount(item.size) };
    if (item.duration)
        look.chips.append(formatDuration(*item.duration));
    look.durationBadge = item.duration.has_value();
    look.incomplete = item.metadataLoaded && ((!item.duration && !picture) || item.incomplete);
    look.playBadge = hovering && picture && !selecting;
    look.checkMark = selecting;
    look.hoverActions = !selecting;
    return look;
}

QString RecordingRowLook::dateText(const QDateTime& date)
{
    const QLocale locale;
    // The shortened time: hours and minutes, even where the locale's short time has seconds.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss"));
    const QString time = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return locale.toString(date.date(), abbreviatedDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(date.time(), time);
}

RecordingRow::RecordingRow(QWidget* parent)
    : QWidget(parent)
    , hoverT_(new ui::AnimatedValue(rowMotion, 0, this))
    , selectedT_(new ui::AnimatedValue(rowMotion, 0, this))
    , ring_(new ui::focus::RingTracker(this))
{
    library::accessibility::install();
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(hoverT_, &ui::AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(selectedT_, &ui::AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void RecordingRow::setItem(const RecordingItem& item)
{
    const bool samePicture = item.thumbnail.has_value() == item_.thumbnail.has_value()
        && (!item.thumbnail || item.thumbnail->cacheKey() == item_.thumbnail->cacheKey());
    if (samePicture && item == item_ && item.date == item_.date)
        return;
    item_ = item;
    if (!samePicture)
        pictureStale_ = true;
    refreshAccessibleText();
    update();
}

void RecordingRow::setSelecting(bool selecting)
{
    if (selecting == selecting_)
        return;
    selecting_ = selecting;
    hoveredAction_.reset();
    pressedAction_.reset();
    refreshAccessibleText();
    update();
}

void RecordingRow::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    selectedT_->animateTo(selected ? 1 : 0);
    refreshAccessibleText();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QString RecordingRow::actionText(Action action)
{
    switch (action) {
    case Action::play:
        return recordingsTexts::play;
    case Action::reveal:
        return recordingsTexts::showInFolder;
    case Action::trash:
        break;
    }
    return recordingsTexts::moveToTrash;
}

void RecordingRow::trigger(Action action)
{
    switch (action) {
    case Action::play:
        emit playRequested();
        return;
    case Action::reveal:
        emit revealRequested();
        return;
    case Action::trash:
        emit deleteRequested();
        return;
    }
}

int RecordingRow::rowHeight()
{
    return qCeil(thumbnailSize.height() + 2 * padding);
}

QSize RecordingRow::sizeHint() const
{
    return { 640, rowHeight() };
}

QSize RecordingRow::minimumSizeHint() const
{
    const int width
        = qCeil(2 * padding + checkSize + spacing + thumbnailSize.width() + spacing + 120 + minimumGap + actionsWidth());
    return { width, sizeHint().height() };
}

RecordingRow::Layout RecordingRow::layoutFor(const QRectF& bounds) const
{
    Layout layout;
    const QRectF inner = bounds.adjusted(padding, padding, -padding, -padding);
    const qreal mid = inner.center().y();
    qreal x = inner.left();
    if (selecting_) {
        layout.check = QRectF(x, mid - checkSize / 2, checkSize, checkSize);
        x += checkSize + spacing;
    }
    layout.thumbnail = QRectF(QPointF(x, mid - thumbnailSize.height() / 2), thumbnailSize);
    x = layout.thumbnail.right() + spacing;
    qreal textRight = inner.right() - minimumGap;
    if (!selecting_) {
        layout.actions
            = QRectF(inner.right() - actionsWidth(), mid - buttonSize.height() / 2, actionsWidth(), buttonSize.height());
        for (int i = 0; i < actionCount; ++i)
            layout.buttons[std::size_t(i)] = QRectF(
                QPointF(layout.actions.left() + i * (buttonSize.width() + buttonSpacing), layout.actions.top()),
                buttonSize);
        textRight = layout.actions.left() - minimumGap;
    }
    const qreal nameHeight = QFontMetricsF(nameFont()).height();
    const qreal columnHeight = nameHeight + textSpacing + chipHeight();
    const qreal top = mid - columnHeight / 2;
    const qreal textWidth = std::max<qreal>(0, textRight - x);
    layout.name = QRectF(x, top, textWidth, nameHeight);
    layout.meta = QRectF(x, top + nameHeight + textSpacing, textWidth, chipHeight());
    if (const RecordingRowLook rowLook = look(); rowLook.incomplete) {
        // After the chips, as the paint code lays them out.
        const QFontMetricsF chip(chipFont());
        const qreal symbol = ui::fonts::symbolSize(chipFont());
        qreal chipsX = x;
        for (const QString& text : rowLook.chips)
            chipsX += 7 + symbol + 4 + chip.horizontalAdvance(text) + 7 + chipSpacing;
        const qreal width = 7 + symbol + 4 + QFontMetricsF(incompleteFont()).horizontalAdvance(recordingsTexts::incomplete) + 7;
        layout.incompleteChip = QRectF(chipsX, layout.meta.top(), width, chipHeight());
    }
    return layout;
}

QRectF RecordingRow::actionRect(Action action) const
{
    if (selecting_)
        return {};
    return layoutFor(QRectF(rect())).buttons[std::size_t(action)];
}

std::optional<RecordingRow::Action> RecordingRow::actionAt(const QPointF& pos) const
{
    if (selecting_)
        return std::nullopt;
    const Layout layout = layoutFor(QRectF(rect()));
    for (int i = 0; i < actionCount; ++i)
        if (layout.buttons[std::size_t(i)].contains(pos))
            return Action(i);
    return std::nullopt;
}

void RecordingRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPalette& pal = palette();
    const QColor primary = ui::theme::primary(pal);
    const QColor accent = ui::theme::accent(pal);
    const QRectF bounds = QRectF(rect());
    const RecordingRowLook rowLook = look();
    const Layout layout = layoutFor(bounds);

    // The background and its border; at rest (no hover or selection on its way) drawn once for
    // every row alike.
    const qreal hover = hoverT_->value();
    const qreal chosen = selectedT_->value();
    const QColor restingFill = ui::theme::withOpacity(primary, 0.04 + 0.035 * hover);
    const RoundedFrame background { radius, ui::theme::mix(restingFill, ui::theme::withOpacity(accent, 0.14), chosen),
        ui::theme::mix(ui::theme::withOpacity(primary, 0.07), ui::theme::withOpacity(accent, 0.70), chosen) };
    const bool atRest = (hover == 0 || hover == 1) && (chosen == 0 || chosen == 1);
    if (atRest)
        painter.drawPixmap(QPoint(0, 0), background.picture(size(), devicePixelRatioF()));
    else
        background.paint(painter, bounds);

    if (rowLook.checkMark)
        ui::icons::paint(painter, selected_ ? ui::Icon::checkmarkCircleFill : ui::Icon::circle, layout.check,
            selected_ ? accent : ui::theme::secondary(pal));

    paintThumbnail(painter, layout.thumbnail, rowLook);

    // The name, on one line.
    painter.setFont(nameFont());
    painter.setPen(primary);
    const QString name = recordingName(item_.url);
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont()).elidedText(name, Qt::ElideRight, layout.name.width()));

    // The chips, cut at the end of the text column.
    painter.save();
    painter.setClipRect(layout.meta.adjusted(0, -1, 0, 1));
    const qreal mid = layout.meta.center().y();
    const ui::Icon chipIcons[] = { ui::Icon::calendar, ui::Icon::internaldrive, ui::Icon::clock };
    qreal x = layout.meta.left();
    const QColor chipFill = ui::theme::withOpacity(primary, 0.05);
    for (int i = 0; i < rowLook.chips.size(); ++i)
        x = paintChip(painter, x, mid, chipIcons[i], rowLook.chips[i], chipFill, ui::theme::secondary(pal), chipFont())
            + chipSpacing;
    if (rowLook.incomplete) {
        const QColor orange = ui::theme::orange(pal);
        paintChip(painter, x, mid, ui::Icon::exclamationmarkTriangleFill, recordingsTexts::incomplete,
            ui::theme::withOpacity(orange, 0.14), orange, incompleteFont());
    }
    painter.restore();

    if (rowLook.hoverActions) {
        painter.save();
        painter.setOpacity(restingActionsOpacity + (1 - restingActionsOpacity) * hover);
        for (int i = 0; i < actionCount; ++i) {
            const auto action = Action(i);
            const QRectF button = layout.buttons[std::size_t(i)];
            const QColor tint = action == Action::trash ? ui::theme::red(pal) : primary;
            const bool hot = hoveredAction_ == action;
            if (hot) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ui::theme::withOpacity(tint, pressedAction_ == action ? 0.24 : 0.14));
                painter.drawRoundedRect(button, buttonRadius, buttonRadius);
            }
            const qreal glyph = ui::fonts::symbolSize(ui::fonts::body()) - 2;
            ui::icons::paint(painter, actionIcon(action),
                QRectF(button.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                hot ? tint : ui::theme::secondary(pal));
        }
        painter.restore();
    }

    if (ring_->shown())
        ui::focus::paintRing(painter, bounds.adjusted(1, 1, -1, -1), radius, pal);
}

void RecordingRow::paintThumbnail(QPainter& painter, const QRectF& frame, const RecordingRowLook& rowLook)
{
    const QPalette& pal = palette();
    const QColor primary = ui::theme::primary(pal);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(frame, thumbnailRadius, thumbnailRadius);
    painter.setClipPath(clip);
    painter.fillRect(frame, ui::theme::withOpacity(primary, 0.08));

    if (!rowLook.placeholder) {
        // Filled with the aspect kept; the overflow is cut by the clip.
        const QImage& image = *item_.thumbnail;
        const QSizeF filled = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (filled * ratio).toSize();
        const QRectF target(frame.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
        // A thumbnail made for this size is drawn as it is: a second copy per row would double
        // what a long list holds.
        if (qAbs(pixels.width() - image.width()) <= 2 && qAbs(pixels.height() - image.height()) <= 2) {
            picture_ = QPixmap();
            pictureStale_ = true;
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image);
        } else if (pictureStale_ || pictureSize_ != pixels) {
            picture_ = QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            picture_.setDevicePixelRatio(ratio);
            pictureSize_ = pixels;
            pictureStale_ = false;
        }
        if (!picture_.isNull())
            painter.drawPixmap(target.topLeft(), picture_);
    } else {
        const qreal side = ui::fonts::symbolSize(ui::fonts::title2());
        ui::icons::paint(painter, *rowLook.placeholder,
            QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), ui::theme::secondary(pal));
    }

    if (rowLook.playBadge) {
        const QRectF badge(frame.center() - QPointF(playBadgeSize / 2, playBadgeSize / 2),
            QSizeF(playBadgeSize, playBadgeSize));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.55)));
        painter.drawEllipse(badge);
        const qreal glyph = 15;
        ui::icons::paint(painter, ui::Icon::playFill,
            QRectF(badge.center() - QPointF(glyph / 2 - 1, glyph / 2), QSizeF(glyph, glyph)), Qt::white);
    }

    if (rowLook.durationBadge) {
        const QFont font = ui::fonts::weighted(ui::fonts::caption2(), QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const QString text = formatDuration(*item_.duration);
        const QSizeF size(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
        const QRectF badge(QPointF(frame.right() - badgeInset - size.width(), frame.bottom() - badgeInset - size.height()),
            size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.70)));
        painter.drawRoundedRect(badge, 4, 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    painter.restore();

    const RoundedFrame border { thumbnailRadius, Qt::transparent, ui::theme::withOpacity(primary, 0.08) };
    if (const QPointF at = frame.topLeft(); frame.size() == thumbnailSize && at.toPoint() == at)
        painter.drawPixmap(at.toPoint(), border.picture(thumbnailSize.toSize(), devicePixelRatioF()));
    else
        border.paint(painter, frame);
}

qreal RecordingRow::paintChip(QPainter& painter, qreal x, qreal mid, ui::Icon icon, const QString& text,
    const QColor& fill, const QColor& ink, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal symbol = ui::fonts::symbolSize(chipFont());
    const qreal height = chipHeight();
    const QRectF chip(x, mid - height / 2, 7 + symbol + 4 + metrics.horizontalAdvance(text) + 7, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(chip, height / 2, height / 2);
    ui::icons::paint(painter, icon, QRectF(chip.left() + 7, mid - symbol / 2, symbol, symbol), ink);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(chip.left() + 7 + symbol + 4, chip.top(), chip.width(), height),
        Qt::AlignLeft | Qt::AlignVCenter, text);
    return chip.right();
}

bool RecordingRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Layout layout = layoutFor(QRectF(rect()));
        QString text;
        QRectF area;
        if (const auto action = actionAt(help->pos())) {
            text = actionText(*action);
            area = layout.buttons[std::size_t(*action)];
        } else if (layout.incompleteChip.contains(help->pos())) {
            text = recordingsTexts::incompleteHelp;
            area = layout.incompleteChip;
        } else if (layout.name.contains(help->pos())) {
            const QString name = recordingName(item_.url);
            if (QFontMetricsF(nameFont()).horizontalAdvance(name) > layout.name.width()) {
                // A tool tip takes markup when the text looks like it: the name is shown as it is.
                text = Qt::convertFromPlainText(name, Qt::WhiteSpaceNormal);
                area = layout.name;
            }
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, area.toAlignedRect());
        return true;
    }
    return QWidget::event(event);
}

void RecordingRow::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    setHoveredAction(actionAt(event->position()));
    QWidget::enterEvent(event);
}

void RecordingRow::leaveEvent(QEvent* event)
{
    setHovering(false);
    setHoveredAction(std::nullopt);
    QWidget::leaveEvent(event);
}

void RecordingRow::mouseMoveEvent(QMouseEvent* event)
{
    setHovering(true);
    setHoveredAction(actionAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void RecordingRow::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    hoverT_->animateTo(hovering ? 1 : 0);
    update();
}

void RecordingRow::setHoveredAction(std::optional<Action> action)
{
    if (action == hoveredAction_)
        return;
    hoveredAction_ = action;
    update();
}

void RecordingRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressedAction_ = actionAt(event->position());
    pressedOnRow_ = !pressedAction_;
    update();
}

void RecordingRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const std::optional<Action> pressed = std::exchange(pressedAction_, std::nullopt);
    const bool onRow = std::exchange(pressedOnRow_, false);
    update();
    if (pressed) {
        if (actionAt(event->position()) == pressed)
            trigger(*pressed);
        return;
    }
    if (onRow && selecting_ && rect().contains(event->position().toPoint()))
        emit toggleRequested();
}

void RecordingRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The release that ends the double click is not a click of its own.
    pressedOnRow_ = false;
    if (selecting_) {
        // The first click of the pair toggled already: a double click leaves the selection
        // as it was.
        emit toggleRequested();
        return;
    }
    // A quick second click on a button is one more click on it.
    if (const auto action = actionAt(event->position())) {
        pressedAction_ = action;
        update();
        return;
    }
    emit playRequested();
}

void RecordingRow::contextMenuEvent(QContextMenuEvent* event)
{
    openContextMenu(event->pos());
}

void RecordingRow::openContextMenu(const QPoint& pos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordingRow.menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const QString& text, const char* name, auto signal, RecordingRow* row) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, row, signal);
        return action;
    };
    add(recordingsTexts::play, "recordingRow.play", &RecordingRow::playRequested, this);
    add(recordingsTexts::openInDefaultPlayer, "recordingRow.open", &RecordingRow::openRequested, this);
    add(recordingsTexts::showInFolder, "recordingRow.reveal", &RecordingRow::revealRequested, this);
    menu->addSeparator();
    QAction* trash = add(recordingsTexts::moveToTrash, "recordingRow.trash", &RecordingRow::deleteRequested, this);
    trash->setIcon(ui::icons::icon(ui::Icon::trash, ui::theme::red(palette())));
    menu->popup(mapToGlobal(pos));
}

void RecordingRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        if (selecting_) {
            emit toggleRequested();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!selecting_) {
            emit playRequested();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void RecordingRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void RecordingRow::refreshAccessibleText()
{
    const RecordingRowLook rowLook = look();
    QStringList parts = rowLook.chips;
    if (rowLook.incomplete)
        parts.append(recordingsTexts::incomplete);
    setAccessibleName(recordingName(item_.url));
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

} // namespace bastovin

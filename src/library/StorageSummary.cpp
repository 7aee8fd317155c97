/*
 * Draws a card with the recordings' size and count and, when the volume's figures are known, its
 * free space, a usage bar and a legend. New figures enter through setFigures, which refreshes the
 * accessible text and asks for a repaint. Painting and the height both go through layoutFor, so
 * what is drawn fits the height that was asked for. Without a disk the bar and legend rectangles
 * stay empty, and paintEvent skips those parts.
 */
#include "library/StorageSummary.h"

#include "library/LibraryAccessibility.h"
#include "library/RecordingsTexts.h"
#include "model/Formatting.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

namespace bastovin {

namespace {

constexpr qreal padding = 12;
constexpr qreal rowSpacing = 9;
constexpr qreal radius = 12;
constexpr qreal barHeight = 7;
constexpr qreal dotSize = 8;
constexpr qreal leftSpacing = 6;
constexpr qreal rightSpacing = 5;
constexpr qreal groupGap = 12;
constexpr qreal legendSpacing = 14;
constexpr qreal legendDot = 7;
constexpr qreal minimumRecordingsWidth = 4;

constexpr qint64 lowBelow = 5'000'000'000;
constexpr qint64 almostFullFrom = 999'999'999; // and below

QFont headerFont()
{
    return ui::fonts::callout();
}

QFont figureFont()
{
    return ui::fonts::weighted(ui::fonts::callout(), QFont::DemiBold);
}

// The figures' heavier font sets the row's height, unless the dot is taller.
qreal headerHeight()
{
    return std::max(dotSize, QFontMetricsF(figureFont()).height());
}

qreal legendHeight()
{
    return std::max(legendDot, QFontMetricsF(ui::fonts::caption()).height());
}

// Callers rule out StorageWarning::none first; it would come out orange here.
QColor warningColour(StorageWarning warning, const QPalette& palette)
{
    return warning == StorageWarning::almostFull ? ui::theme::red(palette) : ui::theme::orange(palette);
}

} // namespace

// Both limits are in bytes: 5,000,000,000 available gives none, 4,999,999,999 and 1,000,000,000
// give low, and 999,999,999 gives almostFull. An unknown disk gives no warning.
StorageWarning storageWarning(const std::optional<DiskSpace>& disk)
{
    if (!disk || disk->available >= lowBelow)
        return StorageWarning::none;
    return disk->available > almostFullFrom ? StorageWarning::low : StorageWarning::almostFull;
}

QString storageWarningText(StorageWarning warning)
{
    switch (warning) {
    case StorageWarning::none:
        break;
    case StorageWarning::low:
        return recordingsTexts::runningLow;
    case StorageWarning::almostFull:
        return recordingsTexts::almostFull;
    }
    // Reached for none; refreshAccessibleText takes the empty text as nothing to add.
    return {};
}

// Splits the bar's width by share of the volume; what the two segments leave is the free space.
// With width 400, total 1000, available 250 and 150 of recordings, 750 is used: recordings get 400
// * 150 / 1000 = 60, other files 400 * 600 / 1000 = 240, and 100 stays free.
StorageSegments storageSegments(qreal width, qint64 total, qint64 available, qint64 recordingsBytes)
{
    // In real numbers: byte counts of whole disks overflow a product with the width.
    const qreal used = std::max<qreal>(qreal(total) - qreal(available), 0);
    // Recordings cannot take more than the used space, which keeps the other files' share from
    // going negative when the two figures disagree.
    const qreal recorded = std::min<qreal>(used, qreal(recordingsBytes));
    // A total of zero would otherwise divide by zero.
    const qreal divisor = total < 1 ? 1 : qreal(total);
    StorageSegments segments;
    // Few recordings on a large disk would be too thin to see: a share of 0.4 is drawn 4 wide. No
    // recordings means no segment at all, not a minimum one.
    segments.recordings = recorded > 0 ? std::max(width * recorded / divisor, minimumRecordingsWidth) : 0;
    segments.other = std::max<qreal>(width * (used - recorded) / divisor, 0);
    return segments;
}

StorageSummary::StorageSummary(QWidget* parent)
    : QWidget(parent)
{
    library::accessibility::install();
    setObjectName(QStringLiteral("storageSummary"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes a parent layout ask heightForWidth instead of relying on the size hint's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(recordingsTexts::storageHelp);
    // Gives the widget an accessible name before the first figures arrive.
    refreshAccessibleText();
}

void StorageSummary::setFigures(qint64 recordingsBytes, qint64 recordingCount, std::optional<DiskSpace> disk)
{
    // Repeated calls with the same figures cost no repaint.
    if (recordingsBytes == recordingsBytes_ && recordingCount == recordingCount_ && disk == disk_)
        return;
    // Compared before disk_ is overwritten. Gaining or losing the disk adds or removes the bar and
    // the legend and so changes the height, which the parent layout learns through updateGeometry;
    // a mere change of figures leaves the height alone.
    const bool reshaped = disk.has_value() != disk_.has_value();
    recordingsBytes_ = recordingsBytes;
    recordingCount_ = recordingCount;
    disk_ = disk;
    refreshAccessibleText();
    if (reshaped)
        updateGeometry();
    update();
}

// Has to add up the same texts, fonts and gaps that paintHeader draws, warning symbol included:
// the group is placed by this width so that it ends at the card's right padding.
qreal StorageSummary::rightGroupWidth() const
{
    if (!disk_)
        return 0;
    const StorageWarning warning = storageWarning(disk_);
    qreal width = QFontMetricsF(figureFont()).horizontalAdvance(formatByteCount(disk_->available)) + rightSpacing
        + QFontMetricsF(headerFont()).horizontalAdvance(recordingsTexts::availableOf + formatByteCount(disk_->total));
    if (warning != StorageWarning::none)
        width += ui::fonts::symbolSize(headerFont()) + rightSpacing;
    return width;
}

// Stacks the rows from the top, with y as the running lower edge. With a header 16 high and a
// legend 13 high, the height is 12 + 16 + 9 + 7 + 9 + 13 + 12 = 78 with a disk and 12 + 16 + 12 =
// 40 without. The width affects only the rectangles, not the height.
StorageSummary::Layout StorageSummary::layoutFor(qreal width) const
{
    Layout layout;
    const qreal inner = std::max<qreal>(0, width - 2 * padding);
    qreal y = padding;
    layout.header = QRectF(padding, y, inner, headerHeight());
    y += headerHeight();
    if (disk_) {
        const qreal right = rightGroupWidth();
        layout.rightGroup = QRectF(padding + inner - right, layout.header.top(), right, headerHeight());
        y += rowSpacing;
        layout.bar = QRectF(padding, y, inner, barHeight);
        y += barHeight + rowSpacing;
        layout.legend = QRectF(padding, y, inner, legendHeight());
        y += legendHeight();
    }
    layout.height = y + padding;
    return layout;
}

int StorageSummary::heightForWidth(int width) const
{
    // Font heights can be fractional; rounding up keeps the bottom padding whole.
    return qCeil(layoutFor(width).height);
}

QSize StorageSummary::sizeHint() const
{
    return { 600, heightForWidth(600) };
}

// The narrowest card whose header shows both groups uncut. The left sum follows paintHeader's
// steps: dot, label, size and file count with leftSpacing between them. A text or gap changed
// there has to change here too.
QSize StorageSummary::minimumSizeHint() const
{
    const QFontMetricsF header(headerFont());
    const qreal left = dotSize + leftSpacing + header.horizontalAdvance(recordingsTexts::bastovinRecordings)
        + leftSpacing + QFontMetricsF(figureFont()).horizontalAdvance(formatByteCount(recordingsBytes_))
        + leftSpacing + header.horizontalAdvance(recordingsTexts::fileCount(recordingCount_));
    const qreal right = disk_ ? groupGap + rightGroupWidth() : 0;
    const int width = qCeil(2 * padding + left + right);
    return { width, heightForWidth(width) };
}

void StorageSummary::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor primary = ui::theme::primary(pal);
    const QRectF card = QRectF(rect());

    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::theme::withOpacity(primary, 0.04));
    painter.drawRoundedRect(card, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ui::theme::withOpacity(primary, 0.07), 1));
    // A pen 1 wide is centred on its path, so the outline moves in by half of it to stay inside
    // the widget; the radius shrinks by the same half to keep the corners parallel.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const Layout layout = layoutFor(card.width());
    paintHeader(painter, layout);
    if (!layout.bar.isEmpty())
        paintBar(painter, layout.bar);
    if (!layout.legend.isEmpty())
        paintLegend(painter, layout.legend);
}

void StorageSummary::paintHeader(QPainter& painter, const Layout& layout)
{
    const QPalette& pal = palette();
    const QRectF header = layout.header;
    const qreal mid = header.center().y();
    const QFontMetricsF plain(headerFont());
    const QFontMetricsF figure(figureFont());
    // Every text of the row sits on one baseline.
    const qreal baseline = mid + (figure.ascent() - figure.descent()) / 2;

    qreal x = header.left();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::theme::accentGradient());
    painter.drawEllipse(QRectF(x, mid - dotSize / 2, dotSize, dotSize));
    x += dotSize + leftSpacing;

    // The left group gives way to the available figures.
    const qreal leftEnd = layout.rightGroup.isEmpty() ? header.right() : layout.rightGroup.left() - groupGap;
    // On a narrow card the left texts are cut off before the gap instead of running into the
    // available figures. The clip reaches 2 beyond the row above and below, and restore lifts it
    // before the right group is drawn.
    painter.save();
    painter.setClipRect(QRectF(header.left(), header.top() - 2, std::max<qreal>(0, leftEnd - header.left()),
        header.height() + 4));
    painter.setFont(headerFont());
    painter.setPen(ui::theme::secondary(pal));
    painter.drawText(QPointF(x, baseline), recordingsTexts::bastovinRecordings);
    x += plain.horizontalAdvance(recordingsTexts::bastovinRecordings) + leftSpacing;
    const QString bytes = formatByteCount(recordingsBytes_);
    painter.setFont(figureFont());
    painter.setPen(ui::theme::primary(pal));
    painter.drawText(QPointF(x, baseline), bytes);
    x += figure.horizontalAdvance(bytes) + leftSpacing;
    painter.setFont(headerFont());
    painter.setPen(ui::theme::secondary(pal));
    painter.drawText(QPointF(x, baseline), recordingsTexts::fileCount(recordingCount_));
    painter.restore();

    if (!disk_)
        return;
    const StorageWarning warning = storageWarning(disk_);
    // From here x advances by the same amounts that rightGroupWidth added up.
    x = layout.rightGroup.left();
    if (warning != StorageWarning::none) {
        const qreal symbol = ui::fonts::symbolSize(headerFont());
        ui::icons::paint(painter, ui::Icon::exclamationmarkTriangleFill,
            QRectF(x, mid - symbol / 2, symbol, symbol), warningColour(warning, pal));
        x += symbol + rightSpacing;
    }
    const QString available = formatByteCount(disk_->available);
    painter.setFont(figureFont());
    painter.setPen(warning == StorageWarning::none ? ui::theme::primary(pal) : warningColour(warning, pal));
    painter.drawText(QPointF(x, baseline), available);
    x += figure.horizontalAdvance(available) + rightSpacing;
    painter.setFont(headerFont());
    painter.setPen(ui::theme::secondary(pal));
    painter.drawText(QPointF(x, baseline), recordingsTexts::availableOf + formatByteCount(disk_->total));
}

// Needs disk_ to be set; paintEvent calls it only for a bar that is not empty, and layoutFor makes
// one only with a disk.
void StorageSummary::paintBar(QPainter& painter, const QRectF& bar)
{
    const QColor primary = ui::theme::primary(palette());
    const StorageSegments segments
        = storageSegments(bar.width(), disk_->total, disk_->available, recordingsBytes_);
    painter.save();
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    // The fills below are plain rectangles; the clip gives the bar its round ends and cuts off
    // whatever would reach past them.
    painter.setClipPath(capsule);
    painter.setPen(Qt::NoPen);
    // The faint track covers the whole bar first, so the part left unpainted by the two segments
    // reads as free space. Other files start at the left and the recordings follow them.
    painter.fillRect(bar, ui::theme::withOpacity(primary, 0.07));
    painter.fillRect(QRectF(bar.left(), bar.top(), segments.other, bar.height()), ui::theme::withOpacity(primary, 0.28));
    if (segments.recordings > 0)
        painter.fillRect(QRectF(bar.left() + segments.other, bar.top(), segments.recordings, bar.height()),
            QBrush(ui::theme::accentGradient()));
    painter.restore();
}

void StorageSummary::paintLegend(QPainter& painter, const QRectF& legend)
{
    const QPalette& pal = palette();
    const QColor primary = ui::theme::primary(pal);
    const QFontMetricsF metrics(ui::fonts::caption());
    const qreal mid = legend.center().y();
    const qreal baseline = mid + (metrics.ascent() - metrics.descent()) / 2;
    // The opacities 0.28 and 0.07 repeat those of paintBar, so that the dots match the bar; change
    // them together. The recordings' dot has one plain colour where the bar uses the gradient.
    const struct {
        const QString& text;
        QColor colour;
    } items[] = {
        { recordingsTexts::otherFiles, ui::theme::withOpacity(primary, 0.28) },
        { recordingsTexts::bastovin, ui::theme::accent(pal) },
        { recordingsTexts::freeSpace, ui::theme::withOpacity(primary, 0.07) },
    };
    painter.setFont(ui::fonts::caption());
    qreal x = legend.left();
    for (const auto& item : items) {
        const QRectF dot(x, mid - legendDot / 2, legendDot, legendDot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.colour);
        painter.drawEllipse(dot);
        // Without its brush the second ellipse draws just a thin ring, which keeps the faint free
        // space dot visible. It is inset by half the 0.5 pen to stay within the dot.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ui::theme::withOpacity(primary, 0.15), 0.5));
        painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
        x += legendDot + rightSpacing;
        painter.setPen(ui::theme::secondary(pal));
        painter.drawText(QPointF(x, baseline), item.text);
        x += metrics.horizontalAdvance(item.text) + legendSpacing;
    }
    const StorageWarning warning = storageWarning(disk_);
    if (warning != StorageWarning::none) {
        const QString text = storageWarningText(warning);
        painter.setPen(warningColour(warning, pal));
        // Aligned to the right by measuring the text, since drawText with a point starts at its
        // left end.
        painter.drawText(QPointF(legend.right() - metrics.horizontalAdvance(text), baseline), text);
    }
}

void StorageSummary::changeEvent(QEvent* event)
{
    // Heights and widths come from font metrics, so the parent layout has to ask for the hints
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// The texts are painted rather than held by child widgets, so assistive technology gets them from
// here. Has to run after the figures are stored, as it reads the members.
void StorageSummary::refreshAccessibleText()
{
    setAccessibleName(recordingsTexts::bastovinRecordings + u' ' + formatByteCount(recordingsBytes_) + u' '
        + recordingsTexts::fileCount(recordingCount_));
    QString description;
    if (disk_) {
        description = formatByteCount(disk_->available) + u' ' + recordingsTexts::availableOf
            + formatByteCount(disk_->total);
        const QString warning = storageWarningText(storageWarning(disk_));
        if (!warning.isEmpty())
            description += QStringLiteral(". ") + warning;
    }
    // Set without a disk as well: the empty text then replaces figures that no longer hold.
    setAccessibleDescription(description);
}

} // namespace bastovin

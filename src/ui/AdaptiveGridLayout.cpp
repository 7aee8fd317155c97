/*
 * Lays out items in centred columns whose number and width follow from the width on offer. One
 * routine, arrange(), does both the measuring for heightForWidth() and the placing for
 * setGeometry(), so the height promised and the height used come from the same arithmetic. Items
 * report themselves through cellHeight(), which takes the bleed off again, and hidden ones take no
 * cell. Changes to the items or the bleed call invalidate() so that Qt lays out anew.
 */
#include "ui/AdaptiveGridLayout.h"

#include <QWidget>

namespace bastovin::ui {

// A minimum of at least 1 and spacings of at least 0 keep the divisor in columnCount() positive.
AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int maximumColumnWidth, int horizontalSpacing,
    int verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , minimum_(std::max(1, minimumColumnWidth))
    , maximum_(std::max(minimumColumnWidth, maximumColumnWidth))
    , hSpacing_(std::max(0, horizontalSpacing))
    , vSpacing_(std::max(0, verticalSpacing))
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout does not delete them for a subclass. takeAt() returns
// null once the list is empty, which ends the loop.
AdaptiveGridLayout::~AdaptiveGridLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AdaptiveGridLayout::setItemBleed(const QMargins& bleed)
{
    bleed_ = bleed;
    invalidate();
}

int AdaptiveGridLayout::columnCount(int width, int minimumColumnWidth, int spacing)
{
    if (minimumColumnWidth + spacing <= 0)
        return 1;
    // n columns need n minimums and n - 1 gaps, hence one spacing added to the width: 500 wide
    // with minimum 160 and spacing 16 gives 516 / 176, so 2 columns.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int AdaptiveGridLayout::columnWidth(int width, int columns, int maximumColumnWidth, int spacing)
{
    columns = std::max(1, columns);
    // Continuing with 500 and 2 columns: (500 - 16) / 2 = 242, cut to a maximum of 220. A single
    // column may come out narrower than the minimum when the width itself is.
    return std::max(0, std::min(maximumColumnWidth, (width - (columns - 1) * spacing) / columns));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

int AdaptiveGridLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[index] : nullptr;
}

// Ownership of the item passes to the caller.
QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool AdaptiveGridLayout::hasHeightForWidth() const
{
    return true;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Room for two columns at their maximum width; a small minimum can still make arrange() fit
    // more, narrower ones into it.
    const int width = maximum_ * 2 + hSpacing_ + margins.left() + margins.right();
    return { width, heightForWidth(width) };
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // The height follows the width (heightForWidth); at the least, one row.
    const QMargins margins = contentsMargins();
    int row = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            row = std::max(row, cellHeight(item, minimum_));
    return { minimum_ + margins.left() + margins.right(), row + margins.top() + margins.bottom() };
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// The item is measured with its bleed, then the vertical bleed is taken off: for a cell of 220 and
// a bleed of 10 on each side it is asked at 240, and an answer of 140 makes the cell 120 high.
int AdaptiveGridLayout::cellHeight(QLayoutItem* item, int cellWidth) const
{
    const int itemWidth = cellWidth + bleed_.left() + bleed_.right();
    const int height
        = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
    return std::max(0, height - bleed_.top() - bleed_.bottom());
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnCount(area.width(), minimum_, hSpacing_);
    const int cellWidth = columnWidth(area.width(), columns, maximum_, hSpacing_);
    const int blockWidth = columns * cellWidth + (columns - 1) * hSpacing_;
    // Two columns of 220 with a gap of 16 make 456, so in 500 the block starts 22 in. The column
    // count decides this, not the items: a lone item sits in the leftmost column.
    const int left = area.left() + std::max(0, (area.width() - blockWidth) / 2);

    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            visible.append(item);

    int y = area.top();
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        const qsizetype end = std::min(visible.size(), start + columns);
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, cellHeight(visible[i], cellWidth));
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const QRect cell(left + int(i - start) * (cellWidth + hSpacing_), y, cellWidth, rowHeight);
                // A widget is placed directly: the item would keep it inside the parent's
                // left edge and cut the bleed off the first column.
                const QRect placed = cell.marginsAdded(bleed_);
                if (QWidget* widget = visible[i]->widget())
                    widget->setGeometry(placed);
                else
                    visible[i]->setGeometry(placed);
            }
        }
        // The gap is added only between rows: heights of 120 and 100 with a spacing of 16 end at
        // 236.
        y += rowHeight;
        if (end < visible.size())
            y += vSpacing_;
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace bastovin::ui

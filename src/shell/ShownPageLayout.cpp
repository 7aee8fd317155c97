#include "shell/ShownPageLayout.h"

#include <QWidget>

namespace bastovin::shell {

namespace {

QLayoutItem* shownItem(const QStackedLayout& layout)
{
    const int index = layout.currentIndex();
    return index < 0 ? nullptr : layout.itemAt(index);
}

} // namespace

void ShownPageLayout::showPage(QWidget* page)
{
    if (currentWidget() == page)
        return;
    setCurrentWidget(page);
    invalidate();
}

QSize ShownPageLayout::sizeHint() const
{
    const QLayoutItem* item = shownItem(*this);
    return item && item->widget() ? item->widget()->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

QSize ShownPageLayout::minimumSize() const
{
    const QLayoutItem* item = shownItem(*this);
    if (!item || !item->widget())
        return { 0, 0 };
    // A size the page was given wins over the one it suggests, as in Qt's own layouts.
    const QWidget* page = item->widget();
    const QSize given = page->minimumSize();
    const QSize suggested = page->minimumSizeHint();
    return QSize(given.width() > 0 ? given.width() : suggested.width(),
        given.height() > 0 ? given.height() : suggested.height())
        .expandedTo(QSize(0, 0));
}

bool ShownPageLayout::hasHeightForWidth() const
{
    const QLayoutItem* item = shownItem(*this);
    return item && item->widget() && item->widget()->hasHeightForWidth();
}

int ShownPageLayout::heightForWidth(int width) const
{
    const QLayoutItem* item = shownItem(*this);
    if (!item || !item->widget())
        return -1;
    return std::max(item->widget()->heightForWidth(width), minimumSize().height());
}

} // namespace bastovin::shell

/*
 * Answers the layout's size questions from currentWidget() alone. Without a page the sizes are
 * zero and there is no height for a width.
 */
#include "shell/ShownPageLayout.h"

#include <QWidget>
#include <algorithm>

namespace bastovin::shell {

void ShownPageLayout::showPage(QWidget* page)
{
    if (currentWidget() == page)
        return;
    setCurrentWidget(page);
    // Drops the sizes cached for the previous page.
    invalidate();
}

QSize ShownPageLayout::sizeHint() const
{
    const QWidget* page = currentWidget();
    // A page without a suggestion reports -1 by -1, which is raised to zero.
    return page ? page->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

QSize ShownPageLayout::minimumSize() const
{
    const QWidget* page = currentWidget();
    if (!page)
        return { 0, 0 };
    // A size the page was given wins over the one it suggests, as in Qt's own layouts.
    const QSize given = page->minimumSize();
    const QSize suggested = page->minimumSizeHint();
    // Width and height are chosen separately: given 400 by 0 and suggested 300 by 200 make 400 by
    // 200.
    return QSize(given.width() > 0 ? given.width() : suggested.width(),
        given.height() > 0 ? given.height() : suggested.height())
        .expandedTo(QSize(0, 0));
}

bool ShownPageLayout::hasHeightForWidth() const
{
    const QWidget* page = currentWidget();
    return page && page->hasHeightForWidth();
}

int ShownPageLayout::heightForWidth(int width) const
{
    const QWidget* page = currentWidget();
    // Never less than the minimum height, even when the page answers -1.
    return page ? std::max(page->heightForWidth(width), minimumSize().height()) : -1;
}

} // namespace bastovin::shell

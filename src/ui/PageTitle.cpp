/*
 * Holds a page's title, subtitle and toolbar actions as a child object of the page, so that others
 * can find it from the page and follow title changes by signal.
 */
#include "ui/PageTitle.h"

#include <QWidget>

namespace bastovin::ui {

PageTitle::PageTitle(const QString& title, QWidget* page)
    : QObject(page)
    , title_(title)
{
    setObjectName(QStringLiteral("pageTitle"));
}

PageTitle* PageTitle::of(const QWidget* page)
{
    return page ? page->findChild<PageTitle*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void PageTitle::setTitles(const QString& title, const QString& subtitle)
{
    // Equal texts emit nothing, so setting the same titles again costs listeners no update.
    if (title == title_ && subtitle == subtitle_)
        return;
    title_ = title;
    subtitle_ = subtitle;
    emit titlesChanged(title_, subtitle_);
}

void PageTitle::addLeadingAction(QAction* action)
{
    leading_.append(action);
}

void PageTitle::addTrailingAction(QAction* action)
{
    trailing_.append(action);
}

} // namespace bastovin::ui

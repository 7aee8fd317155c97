#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace bastovin::ui {

// What a page of the main window shows in the window's toolbar, the one place for a page's
// title and commands: its title and subtitle, and its actions before the title (Back) and at
// the far end (Refresh, Open Folder). A child of its page; the page shows and hides its actions
// itself, as they apply.
class PageTitle : public QObject {
    Q_OBJECT
public:
    PageTitle(const QString& title, QWidget* page);

    // The page's own, when it has one.
    static PageTitle* of(const QWidget* page);

    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    void setTitles(const QString& title, const QString& subtitle);

    const QList<QAction*>& leadingActions() const { return leading_; }
    const QList<QAction*>& trailingActions() const { return trailing_; }
    void addLeadingAction(QAction* action);
    void addTrailingAction(QAction* action);

signals:
    void titlesChanged(const QString& title, const QString& subtitle);

private:
    QString title_;
    QString subtitle_;
    QList<QAction*> leading_;
    QList<QAction*> trailing_;
};

} // namespace bastovin::ui

#pragma once

#include "shell/ShellPages.h"
#include "shell/SidebarItem.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QDialog;
class QSplitter;

namespace bastovin::ui {
class AnimatedValue;
}

namespace bastovin::shell {

class AppModel;
class ShownPageLayout;
class SidebarView;

// The main window's content: the sidebar beside the page of the model's selection, and the
// player sheet over both while the model holds a player item. Pages are made once and kept;
// a page learns that it is shown or left through its show and hide events. Only the shown page
// is made with the content (on the pass after it): the others follow one per event-loop pass once
// the content has first been painted, or at once when asked for, so that opening the window
// keeps no event waiting for long.
class ContentView : public QWidget {
    Q_OBJECT
public:
    // The sidebar's width: at least, at first, at most.
    static constexpr int sidebarMinimum = 190;
    static constexpr int sidebarIdeal = 210;
    static constexpr int sidebarMaximum = 260;

    ContentView(AppModel& model, PageFactories pages, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return sidebar_; }
    // The item's page, made now when it has not been yet.
    QWidget* page(SidebarItem item);
    // The item's page when it has been made already.
    QWidget* madePage(SidebarItem item) const { return pages_[caseIndex(item)]; }
    // None until the selected page has been made (on the pass after the content's).
    QWidget* currentPage() const;
    // Where the sidebar is, or is on its way to.
    bool isSidebarShown() const { return sidebarShown_; }
    // The sheet while it is open; none otherwise.
    QDialog* playerSheet() const;

    // Hides the sidebar with a spring, or brings it back.
    void toggleSidebar();

signals:
    // A page has been made (the selected one first, on the pass after the content's).
    void pageMade(SidebarItem item, QWidget* page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPage(SidebarItem item);
    void presentPlayer();
    void sheetFinished();
    void dropSheetContent();
    void sidebarSettled();
    // Makes the next page not made yet, and queues the one after it for a later pass.
    void makeNextPage();

    AppModel& model_;
    PageFactories factories_;
    QSplitter* splitter_;
    SidebarView* sidebar_;
    QWidget* stack_;
    ShownPageLayout* pagesLayout_;
    QWidget* placeholder_;
    std::array<QWidget*, 3> pages_ {};
    ui::AnimatedValue* sidebarWidth_;
    bool sidebarShown_ = true;
    int sidebarRestWidth_ = sidebarIdeal;
    QPointer<QDialog> sheet_;
};

} // namespace bastovin::shell

// Every control the recording page shows can be found and named by assistive technology, on
// each step and in each state of the tab step.

#include "PageHarness.h"
#include "setup/TabStepView.h"
#include "setup/WindowPickerStep.h"
#include "workflow/RecorderWindows.h"
#include "platform/browser/Tab.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;
using S = RecorderStep;

namespace {

// Whether the widget is drawn: it and every ancestor up to the page are shown.
bool onShow(const QWidget* widget, const QWidget* page)
{
    // Looks at each widget's own hidden flag and stops below the page, so the page's own
    // visibility plays no part. A widget inside a hidden step is left out even though its own flag
    // is clear.
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return true;
}

// "objectName: what is missing" for each shown control without a name or a role.
QStringList unnamedControls(const QWidget& page)
{
    QStringList missing;
    // Searches all levels below the page, then keeps buttons and line edits only; labels and plain
    // containers are not controls a user operates.
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if (!onShow(widget, &page))
            continue;
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        // The class name stands in for a missing object name, so that a failure still points to
        // some widget.
        const QString who = widget->objectName().isEmpty()
            ? QString::fromLatin1(widget->metaObject()->className())
            : widget->objectName();
        if (!face) {
            missing << who + QStringLiteral(": no interface");
            // Without an interface there is no role or name to read, so one entry is enough.
            // Further down, a control can be listed twice, for its role and for its name.
            continue;
        }
        // Client is the role Qt gives a plain widget, so it tells a screen reader no more than
        // having none.
        if (face->role() == QAccessible::NoRole || face->role() == QAccessible::Client)
            missing << who + QStringLiteral(": no role");
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            missing << who + QStringLiteral(": no name");
    }
    return missing;
}

// A browser window with one ordinary, active tab and one with neither title nor address, the
// hardest case for giving a tab's controls a name.
browser::ChromeWindow twoTabs()
{
    browser::ChromeWindow window;
    window.chromeID = 7;
    browser::Tab first;
    first.id = QStringLiteral("7-1");
    first.index = 1;
    first.title = QStringLiteral("Docs");
    first.url = QStringLiteral("https://www.example.org/docs");
    first.isActive = true;
    browser::Tab second = first;
    second.id = QStringLiteral("7-2");
    second.index = 2;
    second.title.clear(); // shows its host, then "Untitled"
    second.url.clear();
    second.isActive = false;
    window.tabs = { first, second };
    window.activeTitle = first.title;
    return window;
}

} // namespace

// The rows are steps of one walk through a single page, not separate cases: each begins with what
// the one before left behind, so their order matters.
TEST(RecordingPageAccessibility, EveryShownControlHasANameAndARole)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    h.page->windowStep()->setSearchText(QStringLiteral("e")); // the clear button shows

    struct Row {
        const char* state;
        std::function<void()> arrange;
    };
    // The first row arranges nothing, because the lines above already show the window step with a
    // search that matches.
    const std::vector<Row> rows {
        { "window step with cards", [] {} },
        { "window step, nothing found",
            [&h] { h.page->windowStep()->setSearchText(QStringLiteral("no window has this")); } },
        { "tab step, loading",
            [&h] {
                // The last row's search matches no window, so it is cleared before window 1, the
                // Chromium one that leads to the tab step, is picked.
                h.page->windowStep()->setSearchText({});
                h.model().catalogue().pickWindow(h.listed(1));
                // Lets whatever the pick set off finish first; otherwise it could replace the
                // loading state forced on the next line.
                drainEvents();
                RecorderTestAccess::setTabsState(h.model(), TabsState::loading());
            } },
        { "tab step, tabs",
            [&h] {
                RecorderTestAccess::setChromeTabs(h.model(), twoTabs());
                RecorderTestAccess::setTabsState(h.model(), TabsState::idle());
            } },
        { "tab step, previews being taken",
            [&h] { RecorderTestAccess::setTabPreviewProgress(h.model(), TabPreviewProgress { 1, 2 }); } },
        { "tab step, browser not reachable",
            [&h] {
                // Removes the progress and tabs of the earlier rows, so the page shows just the
                // unreachable browser.
                RecorderTestAccess::setTabPreviewProgress(h.model(), std::nullopt);
                RecorderTestAccess::setChromeTabs(h.model(), std::nullopt);
                RecorderTestAccess::setTabsState(h.model(), TabsState::needsPermission());
            } },
        { "tab step, unavailable",
            [&h] {
                RecorderTestAccess::setTabsState(
                    h.model(), TabsState::unavailable(QStringLiteral("The browser isn't running.")));
            } },
        { "with both banners",
            [&h] {
                // Adds the permission banner and the notice on top of the unavailable tab step, so
                // the controls of all three are checked together.
                h.model().permissions().setCaptureDenied(true);
                RecorderTestAccess::setNotice(h.model(),
                    Notice::make(Notice::Kind::success, QStringLiteral("Saved"), QStringLiteral("Ready."),
                        QStringLiteral("/tmp/a.mp4")));
            } },
    };
    for (const Row& row : rows) {
        row.arrange();
        // Changes to the page may wait in the event queue, so they are let through before the
        // controls are searched.
        drainEvents();
        const QStringList missing = unnamedControls(*h.page);
        EXPECT_TRUE(missing.isEmpty()) << row.state << ": " << missing.join(QStringLiteral("; ")).toStdString();
    }
    // Actions are not widgets, so the search above can't find them; their text is checked here
    // instead.
    for (QAction* action : { h.page->backAction(), h.page->refreshAction() })
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
}

// The recording page: its steps, pager, toolbar, banners and the window list it keeps.

#include "PageHarness.h"
#include "setup/RefreshAction.h"
#include "setup/StepBar.h"
#include "setup/StepPager.h"
#include "setup/TabStepView.h"
#include "setup/WindowPickerStep.h"
#include "ui/NoticeBanner.h"
#include "ui/PermissionBanner.h"
#include "ui/SearchField.h"
#include "workflow/RecorderWindows.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;
using S = RecorderStep;

namespace {

QStringList shownLabels(const StepBar& bar)
{
    QStringList labels;
    for (const StepBarItem* item : bar.shownItems())
        labels << item->text();
    return labels;
}

// One letter per shown step: d for done, c for current, a dash for the rest. A three-step bar on
// its second step reads "dc-".
QString progressOf(const StepBar& bar)
{
    QString out;
    for (const StepBarItem* item : bar.shownItems())
        out += item->progress() == StepProgress::done   ? u'd'
            : item->progress() == StepProgress::current ? u'c'
                                                        : u'-';
    return out;
}

// One letter per shown step, y when it can be clicked and n when not; "yn" is a bar where only the
// first of two steps is open.
QString enabledOf(const StepBar& bar)
{
    QString out;
    for (const StepBarItem* item : bar.shownItems())
        out += item->isEnabled() ? u'y' : u'n';
    return out;
}

} // namespace

// Each row builds a new page, brings the model into one situation and then compares the step bar,
// the pager, the toolbar actions and the titles together, since all of them have to agree on where
// the user is.
TEST(RecordingPage, StepsPagesAndToolbarFollowTheRecorder)
{
    // The backEnabled field is looked at only when backVisible is true, so its value in the first
    // row has no effect.
    struct Row {
        const char* name;
        std::function<void(PageHarness&)> arrange;
        QStringList labels;
        const char* progress;
        const char* enabled;
        const char* page;
        bool backVisible;
        bool backEnabled;
        bool refreshVisible;
        const char* title;
        const char* subtitle;
    };
    // The returned function runs later, inside the row loop, so the id and the step are captured
    // by value; references to these parameters would dangle by then.
    const auto select = [](quint32 id, S step) {
        return [id, step](PageHarness& h) {
            h.model().catalogue().selectWindow(h.listed(id));
            h.model().catalogue().setStep(step);
        };
    };
    const QStringList twoSteps { QStringLiteral("Window"), QStringLiteral("Record") };
    const QStringList threeSteps { QStringLiteral("Window"), QStringLiteral("Tab"),
        QStringLiteral("Record") };
    const Row rows[] = {
        { "nothing chosen", [](PageHarness&) {}, twoSteps, "c-", "yn", "page.window", false, true, true,
            "Windows", "" },
        { "a browser window on the tab step", select(1, S::tab), threeSteps, "dc-", "yyy", "page.tab", true,
            true, false, "Tabs", "Chromium" },
        { "another window on the record step", select(2, S::options), twoSteps, "dc", "yy", "page.options",
            true, true, false, "Record", "Terminal" },
        { "the tab step left behind by another window",
            [](PageHarness& h) {
                // A browser window on its tab step gives way to one without tabs. The title, Back
                // and Refresh still go by the tab step, while the bar and the pager have no Tab to
                // show for this window and fall back to the window page.
                h.model().catalogue().selectWindow(h.listed(1));
                h.model().catalogue().setStep(S::tab);
                h.model().catalogue().selectWindow(h.listed(3));
            },
            twoSteps, "c-", "yy", "page.window", true, true, false, "Tabs", "Code" },
        { "recording",
            [](PageHarness& h) {
                h.model().catalogue().selectWindow(h.listed(2));
                h.model().catalogue().setStep(S::options);
                RecorderTestAccess::setState(h.model(), RecorderState::recording());
            },
            twoSteps, "dc", "nn", "page.options", true, false, false, "Record", "Terminal" },
        { "the chosen window gone while recording",
            [](PageHarness& h) {
                h.model().catalogue().selectWindow(h.listed(2));
                h.model().catalogue().setStep(S::options);
                RecorderTestAccess::setState(h.model(), RecorderState::recording());
                auto windows = desktopWindows();
                // The second entry is window 2, the chosen one. Losing it during a recording must
                // not throw the user off the record page; only the subtitle, which named the
                // window, becomes empty.
                windows.erase(windows.begin() + 1);
                h.list(windows);
            },
            twoSteps, "dc", "nn", "page.options", true, false, false, "Record", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PageHarness h;
        h.list(desktopWindows());
        h.page->show();
        // Showing the page starts a listing of its own. It is let through before the row is
        // arranged, so that it does not arrive on top of the arranged state.
        drainEvents();
        row.arrange(h);
        drainEvents();

        EXPECT_EQ(shownLabels(*h.page->stepBar()), row.labels);
        EXPECT_EQ(progressOf(*h.page->stepBar()).toStdString(), row.progress);
        EXPECT_EQ(enabledOf(*h.page->stepBar()).toStdString(), row.enabled);
        // Connectors sit between steps, so there is one fewer than there are labels: two for three
        // steps, one for two.
        EXPECT_EQ(h.page->stepBar()->shownConnectors().size(), row.labels.size() - 1);
        // This has to be an assertion that stops the test, because the next line dereferences the
        // page.
        ASSERT_TRUE(h.page->pager()->currentPage());
        EXPECT_EQ(h.page->pager()->currentPage()->objectName().toStdString(), row.page);
        for (const S step : { S::window, S::tab, S::options }) {
            QWidget* page = h.page->pager()->page(step);
            EXPECT_EQ(page->isVisible(), page == h.page->pager()->currentPage())
                << "only the current page is shown";
        }
        EXPECT_EQ(h.page->backAction()->isVisible(), row.backVisible);
        if (row.backVisible) {
            EXPECT_EQ(h.page->backAction()->isEnabled(), row.backEnabled);
        }
        EXPECT_EQ(h.page->refreshAction()->isVisible(), row.refreshVisible);
        EXPECT_EQ(h.page->title().toStdString(), row.title);
        EXPECT_EQ(h.page->subtitle().toStdString(), row.subtitle);
    }
}

// The same steps are reached through the bar, the toolbar's Back and the tab page's own button,
// and each time the model's step is checked, because the pager follows the model.
TEST(RecordingPage, PagesByTheStepBarAndByBack)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    // Picking differs from selecting in that it also moves on: a browser window leads to the tab
    // step, any other straight to the record step.
    h.model().catalogue().pickWindow(h.listed(1)); // a browser: on to its tabs
    drainEvents();
    EXPECT_EQ(h.model().catalogue().step(), S::tab);
    EXPECT_EQ(h.page->pager()->currentPage(), h.page->tabStep());

    StepBar* bar = h.page->stepBar();
    QTest::mouseClick(bar->item(S::options), Qt::LeftButton);
    EXPECT_EQ(h.model().catalogue().step(), S::options);
    EXPECT_EQ(h.page->pager()->currentPage()->objectName(), QStringLiteral("page.options"));
    // The offset counts pages from the left: 0 is the window page, 1 the tab page and 2 the record
    // page.
    EXPECT_EQ(h.page->pager()->offset(), 2.0);

    QTest::mouseClick(bar->item(S::window), Qt::LeftButton);
    EXPECT_EQ(h.model().catalogue().step(), S::window);
    EXPECT_EQ(h.page->pager()->currentPage(), h.page->windowStep());

    QTest::mouseClick(bar->item(S::tab), Qt::LeftButton);
    EXPECT_EQ(h.model().catalogue().step(), S::tab) << "forward as well as back";

    h.page->backAction()->trigger();
    EXPECT_EQ(h.model().catalogue().step(), S::window);
    // The window step is the first one, so there is nothing to go back to and the action
    // disappears.
    EXPECT_FALSE(h.page->backAction()->isVisible());

    // Back on the tab page itself.
    h.model().catalogue().setStep(S::tab);
    QTest::mouseClick(h.page->tabStep()->backButton(), Qt::LeftButton);
    EXPECT_EQ(h.model().catalogue().step(), S::window);

    // While recording the bar takes no clicks.
    h.model().catalogue().setStep(S::options);
    RecorderTestAccess::setState(h.model(), RecorderState::recording());
    QTest::mouseClick(bar->item(S::window), Qt::LeftButton);
    EXPECT_EQ(h.model().catalogue().step(), S::options);
}

// Pages that are not current are kept alive, not rebuilt, so two things have to hold: their
// contents survive, and the keyboard cannot wander into them.
TEST(RecordingPage, PagesKeepTheirStateAndFocusStaysOnTheCurrentOne)
{
    PageHarness h;
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("recordStepField"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(field);
    // A second field gives the Tab key somewhere else to go within the record page.
    layout->addWidget(new QLineEdit);
    h.page->setRecordStep(content);
    EXPECT_EQ(h.page->recordStep(), content);
    h.list(desktopWindows());
    // Keyboard focus needs an active window. Without one focusWidget() can be null, and the key
    // presses below would have no target.
    ASSERT_TRUE(h.showActive());

    h.page->windowStep()->setSearchText(QStringLiteral("term"));
    h.model().catalogue().pickWindow(h.listed(2));
    EXPECT_EQ(h.model().catalogue().step(), S::options);
    field->setFocus();
    // Twenty presses go well past the two fields of the record page, so a control on another page
    // that was still in the focus chain would have its turn.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_FALSE(h.page->windowStep()->isAncestorOf(focus)) << qPrintable(focus->objectName());
        EXPECT_FALSE(h.page->tabStep()->isAncestorOf(focus)) << qPrintable(focus->objectName());
    }

    h.model().catalogue().setStep(S::window);
    EXPECT_EQ(h.page->windowStep()->searchText(), QStringLiteral("term")) << "the page was kept";
    // The focused field was on the page just left, so the focus has to be moved off it when the
    // step changes.
    EXPECT_FALSE(h.page->recordStep()->isAncestorOf(QApplication::focusWidget()));
}

// A visit starts with one listing, and only when that has come in does the page follow live
// updates. Hiding the page ends the visit, and the last part covers a listing that arrives after
// that.
TEST(RecordingPage, RefreshesWhenShownAndFollowsTheListWhileShown)
{
    PageHarness h;
    h.recorder.source->windows = desktopWindows();
    h.recorder.source->holdListing = true;

    h.page->show();
    drainEvents();
    EXPECT_EQ(h.recorder.source->listCalls, 1);
    EXPECT_FALSE(RecorderTestAccess::followsLiveUpdates(h.model())) << "not before the first listing is in";
    h.recorder.source->listingGate.open();
    drainEvents();
    EXPECT_EQ(h.model().catalogue().windows().size(), 5);
    EXPECT_TRUE(RecorderTestAccess::followsLiveUpdates(h.model()));

    // A new category gets its pictures, once.
    h.recorder.source->holdListing = false;
    // Pictures were already fetched for the first listing, so the check counts from here and sees
    // just those the new category asked for.
    const auto before = h.recorder.source->thumbnailCalls.size();
    h.recorder.set(keys::windowCategory, QStringLiteral("developer"));
    drainEvents();
    EXPECT_EQ(h.recorder.source->thumbnailCalls.size() - before, 2u) << "the terminal and the editor";

    h.page->hide();
    EXPECT_FALSE(RecorderTestAccess::followsLiveUpdates(h.model()));
    EXPECT_FALSE(h.page->refreshAction()->isVisible()) << "Ctrl+R is dead while the page is away";
    // A change of category normally fetches pictures, as above. While the page is hidden the same
    // change must cost nothing, so the count has to stand still.
    const auto hidden = h.recorder.source->thumbnailCalls.size();
    h.recorder.set(keys::windowCategory, QStringLiteral("all"));
    drainEvents();
    EXPECT_EQ(h.recorder.source->thumbnailCalls.size(), hidden);

    // Hidden before its first listing came in: the visit is over, nothing follows.
    h.recorder.source->holdListing = true;
    h.page->show();
    drainEvents();
    h.page->hide();
    h.recorder.source->listingGate.open();
    drainEvents();
    // The late listing still completes, but it must not switch on live updates for a page nobody
    // is looking at.
    EXPECT_FALSE(RecorderTestAccess::followsLiveUpdates(h.model()));
}

TEST(RecordingPage, CtrlRRefreshesOnlyOnTheWindowStep)
{
    PageHarness h;
    h.recorder.source->windows = desktopWindows();
    ASSERT_TRUE(h.showActive());
    // Showing the page has already listed the windows, so the key presses are measured against
    // this count and not against zero.
    const int first = h.recorder.source->listCalls;

    QTest::keyClick(h.page.get(), Qt::Key_R, Qt::ControlModifier);
    drainEvents();
    EXPECT_EQ(h.recorder.source->listCalls, first + 1);

    h.model().catalogue().pickWindow(h.listed(2));
    ASSERT_EQ(h.model().catalogue().step(), S::options);
    // The refresh action is hidden away from the window step, and a hidden action's shortcut does
    // not fire. The count therefore stays at one above the start.
    QTest::keyClick(h.page.get(), Qt::Key_R, Qt::ControlModifier);
    drainEvents();
    EXPECT_EQ(h.recorder.source->listCalls, first + 1);
}

TEST(RecordingPage, RefreshShowsASpinnerWhileLoadingAndStaysClickable)
{
    PageHarness h;
    // The refresh button is looked up in a toolbar the action was added to, so the test needs one
    // of its own. Declared after the harness, it is destroyed first, while the page and its action
    // still exist.
    QToolBar toolbar;
    toolbar.addAction(h.page->refreshAction());
    h.page->show();
    auto* button = toolbar.findChild<RefreshButton*>();
    ASSERT_TRUE(button);
    // Holding the listing keeps the load unfinished, so the spinner can be observed. The button
    // stays enabled meanwhile and is not used to signal the loading.
    h.recorder.source->holdListing = true;
    h.page->refreshAction()->trigger();
    drainEvents();
    EXPECT_TRUE(h.model().catalogue().isLoadingWindows());
    EXPECT_TRUE(button->showsSpinner());
    EXPECT_TRUE(button->isEnabled());
    h.recorder.source->listingGate.open();
    drainEvents();
    EXPECT_FALSE(button->showsSpinner());
}

TEST(RecordingPage, ThePermissionBannerShowsWhileWindowsCannotBeSeen)
{
    // The banner shows when access is not granted or when a capture was denied. A denial counts
    // even though the grant looks fine, as in the second row, so only granted without denial hides
    // it.
    struct Row {
        bool granted;
        bool denied;
        bool shown;
    };
    for (const Row row : { Row { true, false, false }, Row { true, true, true }, Row { false, false, true },
             Row { false, true, true } }) {
        PageHarness h;
        h.page->show();
        drainEvents();
        h.recorder.probes->screen = row.granted;
        h.recorder.permissions->refresh();
        h.recorder.permissions->setCaptureDenied(row.denied);
        EXPECT_EQ(!h.page->permissionBanner()->isHidden(), row.shown) << row.granted << row.denied;
    }

    // Request Access asks and then lists again.
    PageHarness h;
    h.recorder.probes->screen = false;
    h.recorder.permissions->refresh();
    h.page->show();
    drainEvents();
    const int listed = h.recorder.source->listCalls;
    // Earlier probe calls are dropped so that the request found below can only come from the
    // click.
    h.recorder.probes->calls.clear();
    h.page->permissionBanner()->requestAccessButton()->click();
    drainEvents();
    EXPECT_TRUE(h.recorder.probes->calls.contains(QStringLiteral("screen")));
    EXPECT_EQ(h.recorder.source->listCalls, listed + 1);
}

TEST(RecordingPage, TheNoticeBannerDismissesRevealsAndPlays)
{
    PageHarness h;
    h.page->show();
    EXPECT_TRUE(h.page->noticeBanner()->isHidden());

    // The name has spaces and several dots, and it has to reach the reveal callback and the player
    // unchanged.
    const QString file = QStringLiteral("/tmp/Recording 2026-01-02 10.11.12.mp4");
    RecorderTestAccess::setNotice(h.model(),
        Notice::make(Notice::Kind::success, QStringLiteral("Recording saved"), QStringLiteral("x"), file));
    ASSERT_FALSE(h.page->noticeBanner()->isHidden());
    ASSERT_TRUE(h.page->noticeBanner()->showsFileButtons());

    h.page->noticeBanner()->showInFolderButton()->click();
    EXPECT_EQ(h.revealed, QStringList { file });
    // Play brings the window forward every time, also when it is in front already.
    h.page->noticeBanner()->playButton()->click();
    h.page->noticeBanner()->playButton()->click();
    EXPECT_EQ(
        h.shell.playerItems, (QList<PlayerItem> { PlayerItem::forFile(file), PlayerItem::forFile(file) }));
    EXPECT_EQ(h.shell.shown, 2);

    h.page->noticeBanner()->dismissButton()->click();
    // Dismissing removes the notice from the model and does not merely hide the banner, so it
    // cannot come back when the banner is next updated.
    EXPECT_FALSE(h.model().notice().has_value());
    EXPECT_TRUE(h.page->noticeBanner()->isHidden());

    // A notice without a file has no file buttons.
    RecorderTestAccess::setNotice(h.model(),
        Notice::make(
            Notice::Kind::warning, QStringLiteral("Choose a window first"), QStringLiteral("Pick one.")));
    EXPECT_FALSE(h.page->noticeBanner()->isHidden());
    EXPECT_FALSE(h.page->noticeBanner()->showsFileButtons());
}

// Four calls give three signals. Picking the window changes the selection and the step but is told
// once, with the final title, and asking for the record step a second time changes nothing and
// stays silent. Back leads to Tabs because window 1 is a browser.
TEST(RecordingPage, TitleFollowsTheStepAndTellsOfChanges)
{
    PageHarness h;
    h.list(desktopWindows());
    QList<QStringList> told;
    QObject::connect(
        h.page.get(), &RecordingPage::titleChanged, [&](const QString& title, const QString& subtitle) {
            told.append({ title, subtitle });
        });
    h.model().catalogue().pickWindow(h.listed(1));
    h.model().catalogue().setStep(S::options);
    h.model().catalogue().setStep(S::options);
    h.model().catalogue().goBack();
    EXPECT_EQ(told,
        (QList<QStringList> { { QStringLiteral("Tabs"), QStringLiteral("Chromium") },
            { QStringLiteral("Record"), QStringLiteral("Chromium") },
            { QStringLiteral("Tabs"), QStringLiteral("Chromium") } }));
}

TEST(RecordingPage, ASlideEndsOnTheLastStepAskedWithOnlyItsPageShown)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    h.model().catalogue().selectWindow(h.listed(1));
    // Animation is switched on only after the page has settled, so the one slide seen is that of
    // the next step change. The switch is global and is turned off again once the slide has ended.
    ui::motion::setEnabled(true);
    h.model().catalogue().setStep(S::options);
    EXPECT_TRUE(h.page->pager()->isSliding());
    EXPECT_TRUE(h.page->windowStep()->isVisible()) << "the page that leaves is seen sliding out";
    // While the row moves, the pages let mouse events through, so a click cannot land on a button
    // that is sliding away.
    EXPECT_TRUE(h.page->windowStep()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Three more changes come while the first slide runs. The last asks for the tab page, so the
    // row has to stop at 1.0 and not at 0 or 2, where the steps in between pointed.
    h.model().catalogue().setStep(S::tab);
    h.model().catalogue().setStep(S::window);
    h.model().catalogue().setStep(S::tab);
    QTRY_VERIFY_WITH_TIMEOUT(!h.page->pager()->isSliding(), 10000);
    ui::motion::setEnabled(false);
    EXPECT_EQ(h.page->pager()->offset(), 1.0);
    EXPECT_TRUE(h.page->tabStep()->isVisible());
    // The block on mouse events has to be lifted when the slide ends, or the page would be visible
    // but dead to clicks.
    EXPECT_FALSE(h.page->tabStep()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(h.page->windowStep()->isVisible());
    EXPECT_FALSE(h.page->pager()->page(S::options)->isVisible());
    // The pages move during a slide; at rest the current one must fill the pager exactly.
    EXPECT_EQ(h.page->tabStep()->geometry(), h.page->pager()->rect());
}

// New listings can arrive at any moment, and the page updates itself from them. Such an update
// must leave a running slide alone and not jump to its end.
TEST(RecordingPage, AFreshWindowListingLetsASlideFinish)
{
    PageHarness h;
    h.list(desktopWindows());
    h.page->show();
    drainEvents();
    h.model().catalogue().selectWindow(h.listed(1));
    ui::motion::setEnabled(true);
    h.model().catalogue().setStep(S::options);
    ASSERT_TRUE(h.page->pager()->isSliding());
    // A listing arrives while the row slides (its signal, without the event loop turning).
    emit h.model().catalogue().windowsChanged();
    // Checked straight after the signal, before any animation step can run, so if the slide has
    // stopped here it was the listing that stopped it.
    EXPECT_TRUE(h.page->pager()->isSliding()) << "the slide was cut";
    QTRY_VERIFY_WITH_TIMEOUT(!h.page->pager()->isSliding(), 10000);
    ui::motion::setEnabled(false);
    EXPECT_EQ(h.page->pager()->offset(), 2.0);
    EXPECT_FALSE(h.page->windowStep()->isVisible());
    EXPECT_EQ(h.page->pager()->page(S::options)->geometry(), h.page->pager()->rect());
}

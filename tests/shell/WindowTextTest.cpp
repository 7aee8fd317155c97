// Text that comes from other programs (a window's title, which any web page sets, an
// application's name, a browser's error body, a tab's title and address, an update feed's
// version) shows as it stands on every screen: no label reads it as markup, no tooltip either.
// The windows are fixture windows of the test desktop, listed as the program lists them.
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "engine/CaptureService.h"
#include "setup/ElidedLabel.h"
#include "shell/FeedUpdater.h"
#include "shell/MainWindow.h"
#include "shell/QuickRecordController.h"
#include "shell/QuickRecordView.h"
#include "shell/TrayPanel.h"
#include "ui/PlainText.h"
#include "ui/ToneLabel.h"
#include "ui/WindowCard.h"
#include "workflow/RecorderWindows.h"
#include "platform/browser/Tab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::drainEvents;
using test::FixtureWindow;

// Bold text and a picture of a file that is not there: as markup, "x" and an empty picture.
const QString kMarkup = u"<b>x</b><img src=/nonexistent>"_s;

// The text a label shows: its own when it is plain, what the markup comes to otherwise.
QString shownText(const QLabel& label)
{
    if (label.textFormat() == Qt::PlainText
        || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text())))
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// The text a tooltip shows, read as Qt's tooltip reads it.
QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Every label under `root` whose text holds `text` (as written, or as its markup shows).
QList<QLabel*> labelsOf(QWidget& root, const QString& text)
{
    QList<QLabel*> found;
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->text().contains(text) || label->text().contains(u"<b>x</b>"_s))
            found << label;
    return found;
}

CaptureWindow listedAsTheProgramListsIt(const FixtureWindow& fixture)
{
    for (const CaptureWindow& window : test::await(CaptureService::listWindows()))
        if (window.id == fixture.id())
            return window;
    ADD_FAILURE() << "the fixture window is not listed";
    return {};
}

struct TextHarness : test::AppHarness {
    // A browser window whose page set the markup as its title, and a window of an application
    // whose name is markup.
    test::ScopedEnvironment platform { "QT_QPA_PLATFORM", "xcb" };
    FixtureWindow browser { { u"--title"_s, kMarkup, u"--class"_s, u"chromium,Chromium"_s, u"--size"_s, u"320x240"_s } };
    FixtureWindow application { { u"--title"_s, kMarkup, u"--class"_s, u"<i>y</i>,<i>y</i>"_s, u"--size"_s,
        u"320x240"_s } };
    CaptureWindow browserWindow;
    CaptureWindow applicationWindow;

    TextHarness()
    {
        settings.set(keys::windowCategory, u"all"_s);
        start(nullptr, true);
        browserWindow = listedAsTheProgramListsIt(browser);
        applicationWindow = listedAsTheProgramListsIt(application);
        source->windows = { browserWindow, applicationWindow };
        test::await(recorder().catalogue().refreshWindows());
    }
};

TEST(WindowText, TitlesNamesAndPageTextsShowAsTheyStand)
{
    TextHarness h;
    ASSERT_EQ(h.browserWindow.title, kMarkup);
    ASSERT_EQ(h.applicationWindow.title, kMarkup);
    const QString appName = h.applicationWindow.appName;
    ASSERT_TRUE(appName.contains(u"<i>y</i>"_s)) << appName.toStdString();
    h.model->showMainWindow();
    MainWindow* window = MainWindow::shared();
    ASSERT_TRUE(window);
    drainEvents();

    // The window step: each card's tooltip (its title is painted as text).
    int cards = 0;
    for (ui::WindowCard* card : window->findChildren<ui::WindowCard*>()) {
        if (card->accessibleName() != kMarkup)
            continue;
        ++cards;
        EXPECT_EQ(shownToolTip(card->toolTip()), kMarkup);
    }
    EXPECT_EQ(cards, 2);

    // The tab step of the browser window: its name in the header, the tooltip, a tab whose page
    // set the title and an address, and the browser's error body.
    h.recorder().catalogue().pickWindow(h.browserWindow);
    drainEvents();
    ASSERT_EQ(h.recorder().catalogue().step(), RecorderStep::tab);
    auto* name = window->findChild<QLabel*>(u"tabStep.windowName"_s);
    ASSERT_TRUE(name);
    EXPECT_EQ(shownText(*name), kMarkup);
    EXPECT_EQ(shownToolTip(name->toolTip()), kMarkup);
    browser::ChromeWindow tabs;
    tabs.chromeID = 1;
    tabs.activeTitle = kMarkup;
    tabs.tabs.push_back({ u"1-1"_s, 1, kMarkup, u"https://example.org/?q=<b>x</b>"_s, true, {} });
    RecorderTestAccess::setChromeTabs(h.recorder(), tabs);
    RecorderTestAccess::setTabsState(h.recorder(), TabsState::idle());
    drainEvents();
    auto* tab = window->findChild<QWidget*>(u"tabCard.1-1"_s);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->accessibleName(), kMarkup);
    EXPECT_EQ(shownToolTip(tab->toolTip()), u"https://example.org/?q=<b>x</b>"_s);
    RecorderTestAccess::setTabsState(h.recorder(), TabsState::unavailable(kMarkup));
    drainEvents();
    auto* unavailable = window->findChild<QWidget*>(u"tabStep.unavailable"_s);
    ASSERT_TRUE(unavailable);
    const QList<QLabel*> bodies = labelsOf(*unavailable, kMarkup);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(shownText(*bodies.front()), kMarkup);

    // The options step of the other window: the toolbar's subtitle names its application, the
    // preview card its title.
    h.recorder().catalogue().setStep(RecorderStep::window);
    h.recorder().catalogue().pickWindow(h.applicationWindow);
    drainEvents();
    ASSERT_EQ(h.recorder().catalogue().step(), RecorderStep::options);
    auto* subtitle = window->findChild<QLabel*>(u"navigation.subtitle"_s);
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(shownText(*subtitle), appName);
    bool previewNamed = false;
    for (setup::ElidedLabel* label : window->findChildren<setup::ElidedLabel*>()) {
        if (label->fullText() != kMarkup)
            continue;
        previewNamed = true;
        EXPECT_EQ(shownText(*label), label->text());
        EXPECT_TRUE(label->toolTip().isEmpty() || shownToolTip(label->toolTip()) == kMarkup);
    }
    EXPECT_TRUE(previewNamed);

    // The tray's panel names the chosen window.
    TrayPanel panel(*h.model, { [] { }, [](const QString&) { } });
    auto* caption = panel.findChild<QLabel*>(u"tray.caption"_s);
    ASSERT_TRUE(caption);
    EXPECT_EQ(shownText(*caption), kMarkup);

    // The quick-record bar: the window button (its text, where an ampersand is no mnemonic, and
    // its tooltip) and the window menu.
    QuickRecordController::Environment environment;
    environment.frontProcess = [] { return std::nullopt; };
    environment.stacking = []() -> QCoro::Task<QHash<quint32, int>> { co_return QHash<quint32, int> {}; };
    environment.availableArea = []() -> std::optional<QRect> { return QRect(0, 0, 1920, 1080); };
    environment.isComposited = [] { return false; };
    environment.selectArea = [](const CaptureWindow&) -> QCoro::Task<std::optional<RectD>> { co_return std::nullopt; };
    environment.saveCustomCrop = [](const QString&, const RectD&) { };
    QuickRecordController controller(*h.model, std::move(environment));
    controller.present();
    drainEvents();
    ASSERT_TRUE(controller.view());
    auto* button = controller.view()->findChild<QAbstractButton*>(u"quick.window"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(shownToolTip(button->toolTip()), kMarkup);
    EXPECT_EQ(button->accessibleName(), kMarkup);
    auto* menu = controller.view()->findChild<QMenu*>(u"quick.windowMenu"_s);
    ASSERT_TRUE(menu);
    int items = 0;
    for (const QAction* action : menu->actions())
        items += action->text().startsWith(kMarkup);
    EXPECT_EQ(items, 2);
}

// An ampersand in a window's title is a character, not a mnemonic or an escape.
TEST(WindowText, AnAmpersandStaysOne)
{
    EXPECT_EQ(shownToolTip(ui::plainToolTip(u"Tom & Jerry <3"_s)), u"Tom & Jerry <3"_s);
    EXPECT_EQ(shownToolTip(ui::plainToolTip(kMarkup)), kMarkup);
    EXPECT_TRUE(ui::plainToolTip(QString()).isEmpty()) << "no text, no tooltip";
}

// The update feed's server writes the version and, on a failure, part of the error.
TEST(WindowText, TheUpdateFeedsTextsShowAsTheyStand)
{
    FeedUpdater::Outcome available;
    available.kind = FeedUpdater::Outcome::Kind::available;
    available.update = FeedItem { kMarkup, kMarkup, {}, QUrl(u"https://example.org/download"_s) };
    FeedUpdater::Outcome failed;
    failed.kind = FeedUpdater::Outcome::Kind::failed;
    failed.error = kMarkup;
    for (const FeedUpdater::Outcome& outcome : { available, failed }) {
        FeedUpdater::messageBoxPresenter()(outcome, u"2.0"_s);
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                box = found;
        ASSERT_TRUE(box);
        const QList<QLabel*> labels = labelsOf(*box, kMarkup);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_TRUE(shownText(*labels.front()).contains(kMarkup)) << labels.front()->text().toStdString();
        delete box;
    }
}

} // namespace
} // namespace bastovin::shell

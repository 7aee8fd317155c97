// The recording page: the window step (cards, empty, searching, with banners, while recording)
// and the tab step (loading, tabs, previews being taken, the browser not reachable, tabs
// unavailable), over the recorder model with the workflow's stand-ins for the desktop.

#include "Scene.h"
#include "SceneArt.h"
#include "common/FakeNeighbours.h"
#include "platform/browser/BrowserTexts.h"
#include "setup/RecordingPage.h"
#include "setup/WindowPickerStep.h"
#include "ui/Fonts.h"
#include "ui/SearchField.h"
#include "ui/ToneLabel.h"
#include "ui/WindowCard.h"
#include "common/WorkflowFakes.h"
#include "workflow/RecorderWindows.h"
#include "platform/browser/Tab.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

using namespace bastovin;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;
using bastovin::screenshots::windowPicture;

namespace {

// Some literals hold characters outside ASCII, such as the dash in the window titles, so they are
// decoded as UTF-8.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The id feeds the other handles too: window 3 gets scWindow { 3, 0 } and pid 4003, so distinct
// ids keep the windows apart in each of them.
CaptureWindow window(
    quint32 id, const char* bundleID, const char* app, const char* title, QSize size, bool onScreen = true)
{
    CaptureWindow w;
    w.id = id;
    w.scWindow = { id, 0 };
    w.bundleID = s(bundleID);
    w.appName = s(app);
    w.title = s(title);
    w.pid = 4000 + qint32(id);
    w.frame = { 40, 40, double(size.width()), double(size.height()) };
    w.isOnScreen = onScreen;
    return w;
}

// What the desktop shows: browsers, a terminal and an editor, a video player, a call, and two
// windows that are not on screen.
std::vector<CaptureWindow> desktop()
{
    std::vector<CaptureWindow> windows {
        window(1, "chromium", "Chromium", "Release notes — Chromium", { 1440, 900 }),
        window(2, "chromium", "Chromium", "Design review: recording page", { 1280, 800 }),
        window(3, "firefox", "Firefox", "Inbox (3) — Mail", { 1366, 768 }),
        window(4, "org.gnome.Terminal", "Terminal", "~/src/bastovin — make test", { 1100, 700 }),
        window(5, "code", "Code", "RecordingPage.cpp — bastovin", { 1600, 1000 }),
        window(6, "mpv", "mpv", "Holiday film.mkv", { 1920, 1080 }, false),
        window(7, "zoom", "Zoom", "Weekly sync", { 1280, 720 }),
        window(8, "libreoffice-impress", "Impress", "Roadmap.odp", { 1920, 1080 }, false),
    };
    // Positions run one behind the ids: windows[5] is id 6, the video player, and windows[7] is id
    // 8, the presentation. Both were made with onScreen false, so adding a window in the middle of
    // the list means moving these two indices.
    windows[5].isMinimized = true;
    windows[7].isFullScreen = true;
    return windows;
}

// The colours are picked by window id, so this switch has to follow the ids in desktop(). Ids 6
// and 8, the windows not on screen, fall to the default and get a null image, which list() skips.
QImage pictureOf(quint32 id)
{
    const QSize size(640, 400);
    switch (id) {
    case 1:
        return windowPicture(size, QColor(0xDE, 0xE1, 0xE6), Qt::white, QColor(0x1A, 0x73, 0xE8), true);
    case 2:
        return windowPicture(
            size, QColor(0xDE, 0xE1, 0xE6), QColor(0xF8, 0xF9, 0xFA), QColor(0x6B, 0x66, 0xFA), true);
    case 3:
        return windowPicture(size, QColor(0xF0, 0xF0, 0xF4), Qt::white, QColor(0xFF, 0x70, 0x39), true);
    case 4:
        return windowPicture(
            size, QColor(0x30, 0x30, 0x34), QColor(0x1C, 0x1C, 0x1E), QColor(0x32, 0xD7, 0x4B), false);
    case 5:
        return windowPicture(
            size, QColor(0x25, 0x25, 0x2A), QColor(0x1E, 0x1E, 0x24), QColor(0x3B, 0x8E, 0xEA), false);
    case 7:
        return windowPicture(
            size, QColor(0x24, 0x24, 0x28), QColor(0x3A, 0x3A, 0x40), QColor(0x2D, 0x8C, 0xFF), false);
    default:
        return {};
    }
}

// The recording page over the stand-in recorder, under a tool bar like the main window's.
class PageScene : public QWidget {
public:
    // The order matters: the categories, the chosen category and the failing ids are in place
    // before the page is built over the recorder, and the page exists before toolbar() asks it for
    // its actions and titles.
    explicit PageScene(const char* category = "all")
    {
        recorder_.categories = {
            { s("chromium"), AppCategory::browsers },
            { s("firefox"), AppCategory::browsers },
            { s("org.gnome.Terminal"), AppCategory::developer },
            { s("code"), AppCategory::developer },
            { s("mpv"), AppCategory::media },
            { s("zoom"), AppCategory::meetings },
            { s("libreoffice-impress"), AppCategory::productivity },
        };
        recorder_.set(keys::windowCategory, s(category));
        // The pictures are the scene's own: the stand-in's plain ones never arrive.
        for (const CaptureWindow& w : desktop())
            recorder_.source->failing.insert(w.id);

        // Made with this widget as parent, yet deleted by hand in the destructor.
        page_ = new setup::RecordingPage(*recorder_.model, recorder_.settings, shell_, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(toolbar());
        column->addWidget(page_, 1);
    }
    // Members are destroyed before QWidget's own destructor deletes the children, so a page left
    // to its parent would outlive recorder_ and shell_. Deleting it here also takes it off the
    // parent's list of children, so it is not deleted twice.
    ~PageScene() override { delete page_; } // before the recorder it reads

    RecorderViewModel& model() { return *recorder_.model; }
    setup::RecordingPage& page() { return *page_; }

    // Lists the desktop's windows with their pictures.
    void list(std::vector<CaptureWindow> windows)
    {
        recorder_.source->windows = std::move(windows);
        // The refresh comes before the pictures because the loop below walks the catalogue, not
        // the vector passed in. With the pictures stored first there would be no listed windows to
        // match them to.
        recorder_.refresh();
        for (const CaptureWindow& w : model().catalogue().windows())
            if (const QImage picture = pictureOf(w.id); !picture.isNull())
                RecorderTestAccess::storeThumbnail(model(), w.id, picture);
    }

    // Call it after list() with at least one window. An unknown id gives the first window listed,
    // and on an empty catalogue there is no first one to return.
    const CaptureWindow& listed(quint32 id)
    {
        for (const CaptureWindow& w : model().catalogue().windows())
            if (w.id == id)
                return w;
        return model().catalogue().windows().first();
    }

private:
    QToolBar* toolbar()
    {
        auto* bar = new QToolBar(this);
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setIconSize(QSize(16, 16));
        bar->addAction(page_->backAction());
        auto* titles = new QWidget(bar);
        auto* row = new QHBoxLayout(titles);
        row->setContentsMargins(8, 0, 0, 0);
        row->setSpacing(8);
        auto* title = new QLabel(titles);
        title->setFont(ui::fonts::headline());
        auto* subtitle = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::body(), titles);
        row->addWidget(title);
        row->addWidget(subtitle);
        // Shared by the first fill and by titleChanged, so both set the two labels alike. The
        // signal reports only later changes, which is why the current titles are also set by hand
        // below.
        const auto retitle = [title, subtitle](const QString& t, const QString& sub) {
            title->setText(t);
            subtitle->setText(sub);
        };
        retitle(page_->title(), page_->subtitle());
        // With titles as the context object the connection ends when that widget is destroyed, and
        // the labels the lambda holds are its children.
        QObject::connect(page_, &setup::RecordingPage::titleChanged, titles, retitle);
        bar->addWidget(titles);
        // An empty widget that takes up the spare width and so pushes the refresh action to the
        // far end of the bar.
        auto* spacer = new QWidget(bar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bar->addWidget(spacer);
        bar->addAction(page_->refreshAction());
        return bar;
    }

    test::RecorderHarness recorder_;
    test::FakeShell shell_;
    setup::RecordingPage* page_;
};

// The cast is unchecked: content must be the widget made by the build function that pageScene()
// pairs with it.
PageScene* sceneOf(QWidget* content)
{
    return static_cast<PageScene*>(content);
}

// The id joins the window's number and the tab's index, so index 4 gives "1-4". The leading 1
// agrees with the chromeID set in onTabStep(), and the tab-step scene looks its card up by this
// id.
browser::Tab tab(qint64 index, const char* title, const char* url, bool active = false)
{
    browser::Tab t;
    t.id = QStringLiteral("1-%1").arg(index);
    t.index = index;
    t.title = s(title);
    t.url = s(url);
    t.isActive = active;
    return t;
}

// The first browser window chosen, its tabs listed; some have their previews.
void onTabStep(PageScene& scene)
{
    scene.list(desktop());
    scene.model().catalogue().pickWindow(scene.listed(1));
    // Runs what the choice of window has queued before the tabs and their state are put in by
    // hand, so that late events do not land on top of them.
    test::drainEvents();
    browser::ChromeWindow browser;
    browser.chromeID = 1;
    browser.activeTitle = s("Release notes — Chromium");
    const QList<browser::Tab> tabs {
        tab(1, "Release notes — Chromium", "https://www.chromium.org/release-notes", true),
        tab(2, "Design review: recording page", "https://docs.example.com/d/recording-page"),
        tab(3, "Inbox (3)", "https://mail.example.com/"),
        tab(4, "Qt 6.4 — QWidget Class", "https://doc.qt.io/qt-6/qwidget.html"),
        tab(5, "", "https://news.example.org/today"),
        tab(6, "Bastovin — build #812", "https://ci.example.com/bastovin/812"),
    };
    for (const auto& t : tabs)
        browser.tabs.push_back(t);
    RecorderTestAccess::setChromeTabs(scene.model(), browser);
    RecorderTestAccess::setTabsState(scene.model(), TabsState::idle());
    const QSize size(640, 400);
    // Tabs 1, 2 and 4 get previews (positions 0, 1 and 3); tabs 3, 5 and 6 stay without, so one
    // picture shows both kinds of card.
    RecorderTestAccess::storeTabThumbnail(scene.model(), tabs[0].previewKey(), pictureOf(1));
    RecorderTestAccess::storeTabThumbnail(scene.model(), tabs[1].previewKey(), pictureOf(2));
    // Painted here because pictureOf() goes by window id, and its picture 4 is the terminal's, not
    // a web page.
    RecorderTestAccess::storeTabThumbnail(scene.model(), tabs[3].previewKey(),
        windowPicture(size, QColor(0xE9, 0xEE, 0xF2), Qt::white, QColor(0x41, 0xCD, 0x52), true));
}

// The main window's detail area at its usual size, and at the smallest the window allows.
constexpr QSize usual { 1030, 800 };
constexpr QSize smallest { 850, 680 };

// Pairs a build function that makes a PageScene with a prepare function that arranges it, which is
// what makes the cast in sceneOf() hold. Each build gives a new page, so arrange starts from a
// fresh recorder every time. The category is kept as a bare pointer until build runs, so pass a
// string literal; the name is copied at once.
Scene pageScene(const char* name, std::function<void(PageScene&)> arrange, const char* category = "all",
    QSize size = usual)
{
    return { s(name), size, [category] { return new PageScene(category); },
        [arrange](QWidget* content) {
            arrange(*sceneOf(content));
            test::drainEvents(); // the layouts settle
        } };
}

const SceneRegistration windowStep(pageScene("window-step", [](PageScene& scene) {
    scene.list(desktop());
    // A browser window chosen earlier (the bar shows its tab step), another under the pointer.
    scene.model().catalogue().selectWindow(scene.listed(1));
    // The card may be missing, and then the picture is taken without a hover. The pointer goes to
    // the middle of cardRect(), which need not be the middle of the whole widget.
    if (auto* card = scene.page().windowStep()->card(3))
        screenshots::hover(card, card->cardRect().center().toPoint());
}));

const SceneRegistration windowStepSmallest(pageScene(
    "window-step-smallest", [](PageScene& scene) { scene.list(desktop()); }, "all", smallest));

// Passes an empty list, so no window is listed and no picture is stored; listed() must not be
// called in this scene.
const SceneRegistration windowStepEmpty(pageScene(
    "window-step-empty", [](PageScene& scene) { scene.list({}); }, "browsers"));

const SceneRegistration windowStepSearching(pageScene("window-step-searching", [](PageScene& scene) {
    scene.list(desktop());
    setup::WindowPickerStep* picker = scene.page().windowStep();
    // The word occurs in the titles of windows 4 and 5, the terminal and the editor.
    picker->setSearchText(s("bastovin"));
    picker->searchField()->lineEdit()->setFocus();
}));

const SceneRegistration windowStepNoMatches(pageScene("window-step-no-matches", [](PageScene& scene) {
    scene.list(desktop());
    // The word occurs in no title, application name or bundle id of desktop(), so a change to that
    // list must keep it absent.
    scene.page().windowStep()->setSearchText(s("spreadsheet"));
}));

const SceneRegistration windowStepBanners(pageScene("window-step-banners", [](PageScene& scene) {
    scene.list(desktop());
    // Denied capture and the notice are set together, so that one picture holds both banners.
    scene.model().permissions().setCaptureDenied(true);
    RecorderTestAccess::setNotice(scene.model(),
        Notice::make(Notice::Kind::warning, s("Recording stopped early"),
            s("The window was closed. Everything recorded before that was kept (48.2 MB)."),
            s("/home/user/Videos/Bastovin/Recording 2026-03-14 10.21.07.mp4")));
}));

const SceneRegistration windowStepRecording(pageScene("window-step-recording", [](PageScene& scene) {
    scene.list(desktop());
    // The window is selected before the state changes, so the recording state is shown with window
    // 3 as its subject.
    scene.model().catalogue().selectWindow(scene.listed(3));
    RecorderTestAccess::setState(scene.model(), RecorderState::recording());
}));

const SceneRegistration tabStep(pageScene("tab-step", [](PageScene& scene) {
    onTabStep(scene);
    // The name ends in the id that tab() makes, here the fourth tab, which has a preview. If no
    // such card is found the scene is still grabbed, only without the hover.
    if (auto* card = scene.page().findChild<QWidget*>(s("tabCard.1-4")))
        screenshots::hover(card);
}));

const SceneRegistration tabStepSmallest(pageScene("tab-step-smallest", onTabStep, "all", smallest));

const SceneRegistration tabStepPreviews(pageScene("tab-step-previewing", [](PageScene& scene) {
    onTabStep(scene);
    RecorderTestAccess::setIsCapturingTabPreviews(scene.model(), true);
    // Agrees with onTabStep(), which stores three previews for its six tabs; change the two
    // together.
    RecorderTestAccess::setTabPreviewProgress(scene.model(), TabPreviewProgress { 3, 6 });
}));

const SceneRegistration tabStepLoading(pageScene("tab-step-loading", [](PageScene& scene) {
    onTabStep(scene);
    // onTabStep() is used to reach the tab step, and it leaves six tabs behind. They are taken
    // away again before the loading state is set, as in the two scenes below.
    RecorderTestAccess::setChromeTabs(scene.model(), std::nullopt);
    RecorderTestAccess::setTabsState(scene.model(), TabsState::loading());
}));

const SceneRegistration tabStepUnavailable(pageScene("tab-step-unavailable", [](PageScene& scene) {
    onTabStep(scene);
    RecorderTestAccess::setChromeTabs(scene.model(), std::nullopt);
    // The message comes from the browser texts themselves, so the picture follows any change of
    // wording.
    RecorderTestAccess::setTabsState(
        scene.model(), TabsState::unavailable(browser::browserText(browser::BrowserText::NotRunning)));
}));

const SceneRegistration tabStepPermission(pageScene("tab-step-permission", [](PageScene& scene) {
    onTabStep(scene);
    RecorderTestAccess::setChromeTabs(scene.model(), std::nullopt);
    RecorderTestAccess::setTabsState(scene.model(), TabsState::needsPermission());
}));

} // namespace

// The quick-record bar offscreen: its rows and texts over every state, its window menu, the
// window it picks and where it stands, how it follows the recorder, and its Record button.
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "model/Formatting.h"
#include "model/SettingsKeys.h"
#include "shell/QuickRecordController.h"
#include "shell/QuickRecordPanel.h"
#include "shell/QuickRecordRules.h"
#include "shell/QuickRecordTexts.h"
#include "shell/QuickRecordView.h"
#include "ui/LevelMeter.h"
#include "ui/PulsingDot.h"
#include "ui/SegmentedPicker.h"
#include "workflow/Detach.h"
#include "workflow/RecorderWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using Kind = RecorderState::Kind;
using test::waitUntil;
namespace qt = quicktexts;

// The anchors expected below follow from this screen: half of 1920 gives x 960, and the bar's
// bottom stands 70 above the lower edge, so 1080 - 70 = 1010.
const QRect kScreen(0, 0, 1920, 1080);

// The process id is set apart from the fake's other values because the choice of a window compares
// it with the process in front.
CaptureWindow window(quint32 id, const QString& app, qint32 pid, const QString& title = {})
{
    CaptureWindow w = test::fakeWindow(id, app, true, title);
    w.pid = pid;
    return w;
}

// An area choice that is answered at once. The crop is taken by value, so the coroutine keeps its
// own copy; an empty one stands for a cancelled choice.
QCoro::Task<std::optional<RectD>> answer(std::optional<RectD> crop)
{
    co_return crop;
}

// An area choice that stays open until the gate signals. It waits for the next signal, so the gate
// has to open after the choice has begun, and the gate must outlive the coroutine because only its
// pointer is kept.
QCoro::Task<std::optional<RectD>> answerWhenOpened(test::Gate* gate, std::optional<RectD> crop)
{
    co_await qCoro(gate, &test::Gate::opened);
    co_return crop;
}

// The application model over fakes with a bar controller of its own on a 1920 × 1080 screen.
struct BarHarness : test::AppHarness {
    // Read when the controller asks, not when the harness is built, so a test can change it
    // between two calls. Empty means that no program is in front.
    std::optional<qint64> front;
    // What the area choice answers, read as the choice begins; empty plays a user who cancels.
    std::optional<RectD> chosenArea;
    // Hold the area until the gate opens.
    bool holdArea = false;
    test::Gate areaGate;
    int selections = 0;
    // Starts true so that a test expecting false passes only if a choice really ran and found the
    // bar hidden.
    bool shownWhileSelecting = true;
    std::unique_ptr<QuickRecordController> controller;

    // The environment's functions capture this harness by address, so it must stay in place for as
    // long as the controller lives. They replace the desktop's answers with the fields above,
    // which makes each test independent of the real screen and its windows.
    BarHarness()
    {
        start();
        QuickRecordController::Environment environment;
        environment.frontProcess = [this] { return front; };
        // No stacking order is known here, so among the front program's windows the order of the
        // list decides.
        environment.stacking = []() -> QCoro::Task<QHash<quint32, int>> { co_return QHash<quint32, int> {}; };
        environment.availableArea = []() -> std::optional<QRect> { return kScreen; };
        environment.isComposited = [] { return false; };
        environment.selectArea = [this](const CaptureWindow&) {
            ++selections;
            // The panel is checked for null first, because the controller has none while the bar
            // is closed.
            shownWhileSelecting = controller->panel() && controller->panel()->isVisible();
            // Either way the caller gets a task to await; only the held one leaves the controller
            // suspended, with time for the test to change things meanwhile.
            return holdArea ? answerWhenOpened(&areaGate, chosenArea) : answer(chosenArea);
        };
        environment.saveCustomCrop
            = [this](const QString& applicationId, const RectD& crop) { crops.saveCustomCrop(applicationId, crop); };
        controller = std::make_unique<QuickRecordController>(*model, std::move(environment));
    }

    // The controller goes first, while the model it refers to and the fields its functions read
    // still exist.
    ~BarHarness() { controller.reset(); }

    // Puts the windows straight into the catalogue without asking the source. Tests that go on to
    // record fill source->windows as well, so that a new listing would agree. Without a chosen id,
    // or with one that is not in the list, no window is selected here.
    void list(const QList<CaptureWindow>& windows, std::optional<quint32> chosen)
    {
        RecorderTestAccess::setWindows(recorder(), windows);
        for (const CaptureWindow& w : windows)
            if (chosen && w.id == *chosen)
                recorder().catalogue().selectWindow(w);
    }

    // Sets the state and lets the controller see it.
    void enter(RecorderState state)
    {
        // The state is forced without a real recording behind it. Two passes of the event loop
        // follow, so that work queued while the first one ran gets its turn before the test looks.
        RecorderTestAccess::setState(recorder(), state);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    bool shown() const { return controller->isShown(); }
    // Dereferences without a check, so it is for use only while a bar exists: after present(),
    // show() or a state that brought the bar up.
    QuickRecordView& view() const { return *controller->view(); }
};

// Finds a child by object name and type. A missing one is recorded as a failure but does not end
// the test, since gtest's ASSERT macros cannot be used in a function that returns a value; callers
// use the pointer directly, so renaming a part in the view means renaming it here too.
template <typename T = QWidget> T* part(QWidget& view, const QString& name)
{
    T* widget = view.findChild<T*>(name);
    EXPECT_TRUE(widget) << name.toStdString();
    return widget;
}

// Asks whether the part would show if the view did. The answer depends on the row alone and not on
// whether the panel itself is on screen.
bool visible(QWidget& view, const QString& name)
{
    return part(view, name)->isVisibleTo(&view);
}

// Separators come out as empty strings, which is how the expected lists below mark them.
QStringList texts(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions())
        out << action->text();
    return out;
}

// An empty result means "leave the selection as it is", not "clear it". That is why both a choice
// worth keeping and an empty list expect no window.
TEST(QuickRecordRules, PicksTheFrontProgramsTopWindowElseKeepsTheChoiceOrFallsBack)
{
    // Windows 1 and 2 share process 200, so the process alone cannot decide between them and the
    // stacking has to.
    const QList<CaptureWindow> windows = { window(1, u"org.example.Mail"_s, 200), window(2, u"org.example.Mail"_s, 200),
        window(3, u"google-chrome"_s, 300), window(4, u"org.example.Editor"_s, 400) };
    const QList<CaptureWindow> plain = { windows[0], windows[3] };
    // Stands for this program's own process id: with the bar itself in front, the front process
    // says nothing about what the user wants recorded.
    const qint64 own = 50;
    struct Case {
        const char* label;
        QList<CaptureWindow> windows;
        std::optional<quint32> selected;
        std::optional<qint64> front;
        QHash<quint32, int> stacking;
        std::optional<quint32> chosen;
    };
    // A lower stacking number is nearer the top: with 2 at 0 and 1 at 1, window 2 wins. A window
    // absent from the map ranks behind those in it, so with only window 1 listed, at 5, window 1
    // beats window 2. The selected id 42 is in no list, which plays a choice whose window has
    // closed.
    const Case cases[] = {
        { "front program, highest in the stack", windows, 4, 200, { { 2, 0 }, { 1, 1 }, { 4, 2 } }, 2 },
        { "windows off screen rank last", windows, 4, 200, { { 1, 5 } }, 1 },
        { "no stacking: list order", windows, std::nullopt, 200, {}, 1 },
        { "front program without listed windows: left alone", windows, std::nullopt, 999, {}, std::nullopt },
        { "this program in front, choice still listed: kept", windows, 4, own, {}, std::nullopt },
        { "this program in front, choice gone: the browser", windows, 42, own, {}, 3 },
        { "nothing in front, no choice: the browser", windows, std::nullopt, std::nullopt, {}, 3 },
        { "no browser: the first window", plain, std::nullopt, own, {}, 1 },
        { "nothing listed", {}, std::nullopt, own, {}, std::nullopt },
    };
    for (const Case& c : cases) {
        // Compared by id, with an empty result kept apart from a window, so that "nothing to
        // change" is checked as well.
        const std::optional<CaptureWindow> chosen = quickRecordChoice(c.windows, c.selected, c.front, own, c.stacking);
        EXPECT_EQ(chosen ? std::optional<quint32>(chosen->id) : std::nullopt, c.chosen) << c.label;
    }
}

TEST(QuickRecordRules, PlacesTheBarAboveTheScreensBottomOrAroundItsOwnBottomMiddle)
{
    // The x is the left edge plus half the width, 960; QRect::center() would give 959, since its
    // right edge is 1919.
    EXPECT_EQ(quickRecordDefaultAnchor(kScreen), QPoint(960, 1010));
    // An available area that starts at 30, below a top bar for instance, counts from its own
    // bottom edge: 30 + 1000 - 70 = 960.
    EXPECT_EQ(quickRecordDefaultAnchor(QRect(0, 30, 1920, 1000)), QPoint(960, 960));

    const QPoint anchor(960, 1010);
    // Its bottom middle is (400, 190): 100 + 600 / 2 and 100 + 90. The unforced cases that resize
    // must keep this point.
    const QRect dragged(100, 100, 600, 90);
    // The anchor is the screen's default place, empty when no screen is known. An empty frame
    // means that the panel is not to be moved or resized.
    struct Case {
        const char* label;
        QSize content;
        QRect current;
        bool force;
        std::optional<QPoint> anchor;
        std::optional<QRect> frame;
    };
    // The default place puts the bottom middle on the anchor: 960 - 600 / 2 = 660 and 1010 - 90 =
    // 920. Growing to 700 by 120 around (400, 190) gives 400 - 350 = 50 and 190 - 120 = 70. An odd
    // width rounds its half down: 11 / 2 is 5, so x is 395. The width limits come before force: a
    // content 10 or 2400 wide gives no frame even when forced.
    const Case cases[] = {
        { "forced: the default place", { 600, 90 }, dragged, true, anchor, QRect(660, 920, 600, 90) },
        { "forced without a screen: its own place", { 600, 90 }, dragged, true, std::nullopt, dragged },
        { "a panel of no size yet: the default place", { 600, 90 }, QRect(), false, anchor, QRect(660, 920, 600, 90) },
        { "unforced, same size: left alone", { 600, 90 }, dragged, false, anchor, std::nullopt },
        { "grows up and to both sides", { 700, 120 }, dragged, false, anchor, QRect(50, 70, 700, 120) },
        { "shrinks down and from both sides", { 500, 80 }, dragged, false, anchor, QRect(150, 110, 500, 80) },
        { "10 wide: too narrow", { 10, 90 }, dragged, true, anchor, std::nullopt },
        { "11 wide", { 11, 90 }, dragged, false, anchor, QRect(395, 100, 11, 90) },
        { "2400 wide: too wide", { 2400, 90 }, dragged, true, anchor, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(quickRecordFrame(c.content, c.current, c.force, c.anchor), c.frame) << c.label;
}

// Goes through each state with and without a chosen window, on a fresh harness every time so that
// nothing is carried over from the state before.
TEST(QuickRecordView, RowsAndTextsOverEveryState)
{
    const RecorderState states[] = { RecorderState::idle(), RecorderState::countdown(2), RecorderState::starting(),
        RecorderState::recording(), RecorderState::paused(), RecorderState::stopping() };
    for (const RecorderState state : states)
        for (const bool chosen : { true, false }) {
            BarHarness h;
            h.list({ window(7, u"Mail"_s, 200, u"Inbox"_s) }, chosen ? std::optional<quint32>(7) : std::nullopt);
            // 3723.4 seconds are 3600 + 2 * 60 + 3 and a fraction that the display drops, hence
            // 1:02:03 further down.
            RecorderTestAccess::setFigures(h.recorder(), 3723.4, 48'200'000);
            // Presented before the state is entered, so the bar is open in every state, including
            // starting, which does not bring it up by itself.
            h.controller->present();
            h.enter(state);
            QuickRecordView& bar = h.view();
            const std::string label = state.statusText().toStdString() + (chosen ? " / chosen" : " / none");

            // Starting and stopping fall through to the busy row, which tells them apart only by
            // its text. Recording and paused share one row, where the pause button and the dot
            // make the difference.
            const QuickRecordView::Row row = state.is(Kind::idle) ? QuickRecordView::Row::idle
                : state.is(Kind::countdown)                       ? QuickRecordView::Row::countdown
                : state.isRunning()                               ? QuickRecordView::Row::recording
                                                                  : QuickRecordView::Row::busy;
            EXPECT_EQ(bar.row(), row) << label;
            EXPECT_EQ(visible(bar, u"quick.record"_s), row == QuickRecordView::Row::idle) << label;
            EXPECT_EQ(visible(bar, u"quick.window"_s), row == QuickRecordView::Row::idle) << label;
            EXPECT_EQ(visible(bar, u"quick.cancel"_s), row == QuickRecordView::Row::countdown) << label;
            EXPECT_EQ(visible(bar, u"quick.busy"_s), row == QuickRecordView::Row::busy) << label;
            EXPECT_EQ(visible(bar, u"quick.stop"_s), row == QuickRecordView::Row::recording) << label;

            // Checked in every state, also when the idle row is hidden: the button follows the
            // chosen window and not the row.
            EXPECT_EQ(part<QAbstractButton>(bar, u"quick.record"_s)->isEnabled(), chosen) << label;
            EXPECT_EQ(part<QToolButton>(bar, u"quick.window"_s)->text(), chosen ? u"Inbox"_s : qt::chooseWindow) << label;
            if (row == QuickRecordView::Row::countdown) {
                EXPECT_EQ(part<QLabel>(bar, u"quick.countdown"_s)->text(), u"Starting in 2\u2026"_s) << label;
            }
            if (row == QuickRecordView::Row::busy) {
                EXPECT_EQ(part<QLabel>(bar, u"quick.busy"_s)->text(),
                    state.is(Kind::stopping) ? u"Saving\u2026"_s : u"Starting\u2026"_s)
                    << label;
            }
            // The figures are kept up to date in hidden rows too, so a row that comes into view
            // has the right ones from the start.
            EXPECT_EQ(part<QLabel>(bar, u"quick.elapsed"_s)->text(), u"1:02:03"_s) << label;
            EXPECT_EQ(part<QLabel>(bar, u"quick.size"_s)->text(), u"\u2248 "_s + formatByteCount(48'200'000)) << label;
            const bool paused = state.is(Kind::paused);
            auto* pause = part<QAbstractButton>(bar, u"quick.pause"_s);
            EXPECT_EQ(pause->toolTip(), paused ? u"Resume"_s : u"Pause"_s) << label;
            EXPECT_EQ(pause->accessibleName(), paused ? u"Resume recording"_s : u"Pause recording"_s) << label;
            // The dot stands still while paused, although the recording row stays on show.
            EXPECT_EQ(part<ui::PulsingDot>(bar, u"quick.dot"_s)->isAnimating(), state.is(Kind::recording)) << label;

            // Every control of the row on show can be told apart by assistive technology.
            for (QAbstractButton* control : bar.findChildren<QAbstractButton*>()) {
                if (control->isVisibleTo(&bar)) {
                    EXPECT_FALSE(control->accessibleName().isEmpty() && control->text().isEmpty())
                        << label << " " << control->objectName().toStdString();
                }
            }
            // Back to idle, so that the harness is taken down with no recording under way.
            h.enter(RecorderState::idle());
        }
}

// The level is expected when the audio mode is something other than none or the microphone is on;
// either one is enough. A stored mode that is not known counts as none, in the level as well as in
// the button's help.
TEST(QuickRecordView, TheLevelShowsWhenThereIsSoundToRecord)
{
    struct Case {
        const char* mode;
        bool microphone;
        bool level;
    };
    const Case cases[] = { { "none", false, false }, { "app", false, true }, { "system", false, true },
        { "none", true, true }, { "bogus", false, false } };
    for (const Case& c : cases) {
        BarHarness h;
        h.settings.set(bastovin::keys::audioMode, QString::fromLatin1(c.mode));
        h.settings.set(bastovin::keys::micEnabled, c.microphone);
        h.controller->present();
        h.enter(RecorderState::recording());
        EXPECT_EQ(visible(h.view(), u"quick.level"_s), c.level) << c.mode << " " << c.microphone;
        auto* audio = part<QToolButton>(h.view(), u"quick.audio"_s);
        // The unknown mode is replaced by the one it is read as. This also guarantees that the
        // conversion on the next line yields a value, which is dereferenced without a check.
        const QString mode = QString::fromLatin1(c.mode) == u"bogus"_s ? u"none"_s : QString::fromLatin1(c.mode);
        EXPECT_EQ(audio->toolTip(), qt::audioHelp(*fromRawValue<AudioMode>(mode))) << c.mode;
        EXPECT_EQ(audio->accessibleName(), audio->toolTip()) << c.mode;
        h.enter(RecorderState::idle());
    }
}

TEST(QuickRecordView, SettingsAreTheOptionsPanelsOwn)
{
    BarHarness h;
    h.controller->present();
    QuickRecordView& bar = h.view();
    // The audio menu writes the setting; an outside change shows at once.
    for (QAction* action : bar.audioMenu()->actions())
        if (action->text() == u"All system audio"_s)
            action->trigger();
    // Checked with no event processing in between: triggering the action has to write the setting
    // before it returns.
    EXPECT_EQ(h.settings.stringValue(bastovin::keys::audioMode), u"system"_s);
    h.settings.set(bastovin::keys::audioMode, u"app"_s);
    EXPECT_EQ(part<QToolButton>(bar, u"quick.audio"_s)->toolTip(), u"Audio: App audio only"_s);

    // Turning the microphone or the webcam on asks for access; a refusal leaves it on.
    h.probes->mic = AccessStatus::notDetermined;
    // Undetermined access is what makes the program ask; afterPrompt is the answer the fake gives
    // to that question.
    h.probes->cam = AccessStatus::notDetermined;
    h.probes->afterPrompt = AccessStatus::denied;
    auto* microphone = part<QAbstractButton>(bar, u"quick.microphone"_s);
    auto* webcam = part<QAbstractButton>(bar, u"quick.webcam"_s);
    EXPECT_EQ(microphone->accessibleDescription(), u"Off"_s);
    microphone->click();
    webcam->click();
    // The settings are on directly after the clicks, before the prompts are waited for, so
    // switching on does not depend on the answer.
    EXPECT_TRUE(h.settings.boolValue(bastovin::keys::micEnabled));
    EXPECT_TRUE(h.settings.boolValue(bastovin::keys::webcamEnabled));
    EXPECT_EQ(microphone->accessibleDescription(), u"On"_s);
    EXPECT_TRUE(waitUntil([&] {
        return h.probes->calls.contains(u"prompt microphone"_s) && h.probes->calls.contains(u"prompt camera"_s);
    }));
    // Looked at again once both prompts were made, since a refusal must not take back what the
    // user switched on.
    EXPECT_TRUE(microphone->isChecked());
    EXPECT_TRUE(h.settings.boolValue(bastovin::keys::micEnabled));
    microphone->click();
    EXPECT_FALSE(h.settings.boolValue(bastovin::keys::micEnabled));
    // The button also follows a change that did not come from a click on it.
    h.settings.set(bastovin::keys::webcamEnabled, false);
    EXPECT_FALSE(webcam->isChecked());
}

TEST(QuickRecordView, TheWindowMenuListsWindowsByCategory)
{
    BarHarness h;
    // Mail is left out on purpose: an application without a category has to end up under Other.
    h.categories = { { u"google-chrome"_s, AppCategory::browsers }, { u"org.example.Editor"_s, AppCategory::developer } };
    // The title is cleared explicitly, so the window has none whatever the fake filled in.
    CaptureWindow untitled = window(9, u"Mail"_s, 200);
    untitled.title.clear();
    // Listed out of category order, with the two editor windows apart. The menu must bring them
    // together while keeping their order in the list: main.cpp before a.h.
    h.list({ window(4, u"org.example.Editor"_s, 400, u"main.cpp"_s), untitled,
               window(3, u"google-chrome"_s, 300, u"News & Weather"_s), window(5, u"org.example.Editor"_s, 400, u"a.h"_s) },
        std::nullopt);
    h.controller->present();
    QMenu& menu = *h.view().windowMenu();
    // Headings are actions too and take up an index: Browsers is 0 and Other is 5, which puts the
    // untitled Mail window at 6, the one triggered below. The ampersand in the News title is
    // doubled because a single one in a Qt menu text marks the shortcut letter and would not be
    // drawn. The empty string is the separator before Refresh.
    EXPECT_EQ(texts(menu),
        (QStringList { u"Browsers"_s, u"News && Weather \u2014 google-chrome"_s, u"Developer"_s,
            u"main.cpp \u2014 org.example.Editor"_s, u"a.h \u2014 org.example.Editor"_s, u"Other"_s,
            u"Mail \u2014 Mail"_s, QString(), u"Refresh"_s }));

    // A window without a title goes by its application's name.
    menu.actions()[6]->trigger();
    EXPECT_EQ(h.recorder().catalogue().selectedWindowID(), std::optional<quint32>(9));
    EXPECT_EQ(part<QToolButton>(h.view(), u"quick.window"_s)->text(), u"Mail"_s);

    // Gone from the list: nothing chosen to record.
    h.list({}, std::nullopt);
    // The same menu is read again without reopening the bar, so it has to follow the catalogue.
    // Headings without windows are gone; Refresh stays, as the way to get a list again.
    EXPECT_EQ(texts(menu), (QStringList { QString(), u"Refresh"_s }));
    EXPECT_EQ(part<QToolButton>(h.view(), u"quick.window"_s)->text(), qt::chooseWindow);
    EXPECT_FALSE(part<QAbstractButton>(h.view(), u"quick.record"_s)->isEnabled());
}

TEST(QuickRecordController, ShowPlacesTheBarAndPicksTheWindowToggleClosesItOnlyWhenIdle)
{
    BarHarness h;
    // These go to the source and not through list(), because show() is expected to fetch the
    // windows itself.
    h.source->windows = { window(3, u"org.example.Editor"_s, 300), window(8, u"org.example.Mail"_s, 800) };
    h.front = 800;
    // Unlike present(), which only brings up the bar, show() also picks a window. The bar is there
    // when the call returns, but the choice needs the listing and is waited for.
    h.controller->show();
    ASSERT_TRUE(h.shown());
    EXPECT_TRUE(waitUntil([&] { return h.recorder().catalogue().selectedWindowID() == std::optional<quint32>(8); }));
    // The panel follows the content's size (the chosen window's title), around the default place.
    QWidget& panel = *h.controller->panel();
    EXPECT_TRUE(waitUntil([&] { return panel.size() == h.view().sizeHint(); }));
    // The default anchor again, (960, 1010), worked out from the width as the rules do. It has to
    // hold after the resize too, as the bar grows around its bottom middle.
    EXPECT_EQ(panel.x() + panel.width() / 2, 960);
    EXPECT_EQ(panel.y() + panel.height(), 1010);

    h.controller->toggle();
    EXPECT_FALSE(h.shown());
    // Closing lets go of the panel and a later show makes a new one, so the reference taken above
    // must not be used from here on.
    EXPECT_EQ(h.controller->panel(), nullptr);
    h.controller->toggle();
    EXPECT_TRUE(h.shown());

    // A listing under way when the bar opens: the choice waits for the list it brings.
    h.controller->hide();
    h.source->holdListing = true;
    // Started without being awaited: awaiting it here would never end while the source holds the
    // listing back.
    bastovin::detach(h.recorder().catalogue().refreshWindows());
    h.source->windows.push_back(window(9, u"org.example.Notes"_s, 900));
    h.front = 900;
    h.controller->show();
    QCoreApplication::processEvents();
    // Process 900 has no window in the old list, so the earlier choice must stand until the new
    // list arrives.
    EXPECT_EQ(h.recorder().catalogue().selectedWindowID(), std::optional<quint32>(8));
    // The hold is lifted before the gate opens, so that a listing asked for afterwards does not
    // wait as well.
    h.source->holdListing = false;
    h.source->listingGate.open();
    EXPECT_TRUE(waitUntil([&] { return h.recorder().catalogue().selectedWindowID() == std::optional<quint32>(9); }));

    // While a recording runs the toggle brings the bar back instead.
    h.enter(RecorderState::recording());
    h.controller->toggle();
    EXPECT_TRUE(h.shown());
    // Paused counts as a running recording: closing the bar then would take away the controls
    // needed to resume or stop.
    h.enter(RecorderState::paused());
    h.controller->toggle();
    EXPECT_TRUE(h.shown());
    h.enter(RecorderState::idle());
}

// Each case plays a series of states and gives whether the bar shows after each one.
TEST(QuickRecordController, FollowsTheRecorder)
{
    const RecorderState countdown = RecorderState::countdown(3);
    const RecorderState starting = RecorderState::starting();
    const RecorderState recording = RecorderState::recording();
    const RecorderState stopping = RecorderState::stopping();
    const RecorderState idle = RecorderState::idle();
    struct Step {
        RecorderState state;
        bool shown;
    };
    struct Case {
        const char* label;
        // Floating controls are the setting that lets a recording bring up the bar by itself;
        // openedFirst has the user open it beforehand.
        bool floating;
        bool openedFirst;
        std::vector<Step> steps;
    };
    // What idle does depends on the state before it: after a countdown the bar stays, ready for
    // another try, while after starting or stopping it closes. Starting alone does not bring the
    // bar up, so without a countdown it first appears at recording. With floating controls off a
    // recording leaves a closed bar closed, but a bar the user opened still follows to the end.
    const Case cases[] = {
        { "a recording from anywhere", true, false,
            { { countdown, true }, { starting, true }, { recording, true }, { stopping, true }, { idle, false } } },
        { "no countdown", true, false, { { starting, false }, { recording, true }, { stopping, true }, { idle, false } } },
        { "countdown cancelled", true, false, { { countdown, true }, { idle, true } } },
        { "a failed start", true, false, { { countdown, true }, { starting, true }, { idle, false } } },
        { "floating controls off", false, false,
            { { countdown, false }, { starting, false }, { recording, false }, { stopping, false }, { idle, false } } },
        { "floating controls off, the bar opened by the user", false, true,
            { { countdown, true }, { starting, true }, { recording, true }, { stopping, true }, { idle, false } } },
    };
    for (const Case& c : cases) {
        BarHarness h;
        h.settings.set(bastovin::keys::floatingControls, c.floating);
        if (c.openedFirst)
            h.controller->present();
        int step = 0;
        for (const Step& s : c.steps) {
            h.enter(s.state);
            EXPECT_EQ(h.shown(), s.shown) << c.label << " step " << step++;
        }
    }
}

// A press, a move and a release of the left button on the panel's background.
void drag(QWidget& panel, QPoint by)
{
    // Close to the corner, to land on the background. The events go straight to the panel, so no
    // child widget gets them first.
    const QPoint local(4, 4);
    const QPoint from = panel.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &press);
    // A move names no button of its own and only lists the one held; the release is the reverse,
    // with the left button named and none held any more. Qt reports real drags in the same way.
    QMouseEvent move(QEvent::MouseMove, local + by, from + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + by, from + by, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &release);
}

TEST(QuickRecordController, RemembersWhereTheUserDraggedTheBar)
{
    BarHarness h;
    h.controller->present();
    QWidget& panel = *h.controller->panel();
    const QRect before = panel.geometry();
    drag(panel, QPoint(-300, -400));
    EXPECT_EQ(panel.geometry(), before.translated(-300, -400));

    // Another row keeps its bottom middle; a bar shown again comes back there.
    const QPoint bottomMiddle(panel.x() + panel.width() / 2, panel.y() + panel.height());
    h.enter(RecorderState::recording());
    // The recording row has another width than the idle one. Waiting for it makes sure that the
    // panel was resized, as otherwise the next check would hold without testing anything.
    EXPECT_TRUE(waitUntil([&] { return panel.width() != before.width(); }));
    EXPECT_EQ(QPoint(panel.x() + panel.width() / 2, panel.y() + panel.height()), bottomMiddle);
    h.enter(RecorderState::idle());
    h.controller->hide();
    h.controller->present();
    // Fetched from the controller again, because hiding dropped the panel that the reference above
    // belongs to.
    const QRect again = h.controller->panel()->geometry();
    EXPECT_EQ(QPoint(again.x() + again.width() / 2, again.y() + again.height()), bottomMiddle);
}

// Runs a click on Record from the area choice to the start, and compares the stored crop with the
// one in place before. A cancelled choice has to leave both the crop and the settings as they
// were.
TEST(QuickRecordView, RecordStoresTheAreaThenStarts)
{
    // Crops are fractions of the window, with RectD::unit() as the whole of it. The two areas
    // differ in each number except y, so a mix-up shows.
    const RectD area { 0.1, 0.2, 0.5, 0.4 };
    const RectD earlier { 0.2, 0.2, 0.3, 0.3 };
    struct Case {
        const char* label;
        bool areaMode;
        std::optional<RectD> chosen;
        RectD crop;
        bool starts;
    };
    const Case cases[] = {
        { "full window", false, std::nullopt, RectD::unit(), true },
        { "an area", true, area, area, true },
        { "the area choice cancelled", true, std::nullopt, earlier, false },
    };
    for (const Case& c : cases) {
        BarHarness h;
        h.settings.set(bastovin::keys::countdownEnabled, false);
        h.source->windows = { window(7, u"org.example.Editor"_s, 700) };
        h.list({ h.source->windows.front() }, 7);
        // Stored after the window is selected, since this call names no application and files the
        // crop under the selected one.
        h.crops.saveCustomCrop(earlier);
        // Turned on beforehand to show that a start from the bar turns it off, while a cancelled
        // choice leaves it alone.
        h.settings.set(bastovin::keys::hideToolbar, true);
        h.chosenArea = c.chosen;
        h.controller->present();
        part<ui::SegmentedPicker>(h.view(), u"quick.area"_s)->setCurrentIndex(c.areaMode ? 1 : 0);
        EXPECT_EQ(h.view().areaMode(), c.areaMode);
        part<QAbstractButton>(h.view(), u"quick.record"_s)->click();

        // The click returns before the work is done, so each outcome waits for its own sign: the
        // state leaving idle, or the area choice having been asked for.
        if (c.starts) {
            EXPECT_TRUE(waitUntil([&] { return !h.recorder().state().is(Kind::idle); })) << c.label;
        } else {
            EXPECT_TRUE(waitUntil([&] { return h.selections == 1; })) << c.label;
        }
        const RectD crop = h.crops.currentCrop(480);
        // Compared with a tolerance, as the crop is made of floating-point numbers that may have
        // been through the settings.
        EXPECT_NEAR(crop.x, c.crop.x, 1e-9) << c.label;
        EXPECT_NEAR(crop.y, c.crop.y, 1e-9) << c.label;
        EXPECT_NEAR(crop.w, c.crop.w, 1e-9) << c.label;
        EXPECT_NEAR(crop.h, c.crop.h, 1e-9) << c.label;
        EXPECT_EQ(h.settings.boolValue(bastovin::keys::hideToolbar), !c.starts) << c.label;
        EXPECT_EQ(h.selections, c.areaMode ? 1 : 0) << c.label;
        // The bar stepped aside for the choice and is back.
        if (c.areaMode) {
            // Checked only when an area was chosen: with the full window no choice runs and the
            // flag keeps its initial true.
            EXPECT_FALSE(h.shownWhileSelecting) << c.label;
        }
        EXPECT_TRUE(h.shown()) << c.label;
        if (!c.starts) {
            EXPECT_TRUE(h.recorder().state().is(Kind::idle)) << c.label;
        }
        h.recorder().toggleRecording();
    }
}

// The user chose another window while drawing the area: neither the area nor a start lands on
// the window chosen now.
TEST(QuickRecordView, AnAreaForAWindowNoLongerChosenNeitherCropsNorStarts)
{
    const RectD area { 0.1, 0.2, 0.5, 0.4 };
    const RectD earlier { 0.2, 0.2, 0.3, 0.3 };
    BarHarness h;
    h.settings.set(bastovin::keys::countdownEnabled, false);
    h.source->windows = { window(7, u"org.example.Editor"_s, 700), window(8, u"org.example.Viewer"_s, 800) };
    h.list({ h.source->windows[0], h.source->windows[1] }, 7);
    h.crops.saveCustomCrop(earlier);
    h.chosenArea = area;
    h.holdArea = true;
    h.controller->present();
    part<ui::SegmentedPicker>(h.view(), u"quick.area"_s)->setCurrentIndex(1);
    part<QAbstractButton>(h.view(), u"quick.record"_s)->click();
    // The choice must be open before the selection changes, or the click would simply apply to the
    // second window.
    ASSERT_TRUE(waitUntil([&] { return h.selections == 1; }));

    h.recorder().catalogue().selectWindow(h.source->windows[1]);
    // Read after the switch and before the gate opens, so it is what the second window had before
    // the late answer came.
    const RectD viewerCrop = h.crops.currentCrop(480);
    h.areaGate.open();
    // The bar's return is the sign that the answer has arrived; the events processed next give a
    // wrong start the chance to show itself.
    ASSERT_TRUE(waitUntil([&] { return h.shown(); }));
    QCoreApplication::processEvents();

    EXPECT_TRUE(h.recorder().state().is(Kind::idle));
    // Idle alone would not prove much, since a start that is still being prepared has not changed
    // the state yet. No session may have been made either.
    EXPECT_FALSE(RecorderTestAccess::isPreparingStart(h.recorder()));
    EXPECT_TRUE(h.sessions.empty());
    EXPECT_EQ(h.crops.currentCrop(480), viewerCrop);
    const QJsonObject remembered = h.settings.objectValue(bastovin::keys::cropByApp);
    EXPECT_FALSE(remembered.contains(u"org.example.Viewer"_s));
    // The first window keeps 0.2 from its earlier crop and does not get 0.1 from the late area:
    // the answer is dropped, not filed under the window it was drawn for.
    EXPECT_EQ(remembered.value(u"org.example.Editor"_s).toArray().at(0).toDouble(), earlier.x);
}

TEST(QuickRecordView, CloseAndCancel)
{
    BarHarness h;
    h.controller->present();
    part<QAbstractButton>(h.view(), u"quick.close"_s)->click();
    // No waiting here: the close button has to take the bar away before the click returns.
    EXPECT_FALSE(h.shown());
    EXPECT_EQ(h.controller->panel(), nullptr);

    // The countdown's Cancel ends the countdown; the bar stays.
    h.source->windows = { window(7, u"org.example.Editor"_s, 700) };
    h.list({ h.source->windows.front() }, 7);
    h.controller->present();
    // The countdown setting is left alone here, unlike in the recording tests above, because the
    // countdown is what gets cancelled.
    h.recorder().toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return h.recorder().state().is(Kind::countdown); }));
    // Gives the bar time to switch to the countdown row before its Cancel button is pressed.
    QCoreApplication::processEvents();
    part<QAbstractButton>(h.view(), u"quick.cancel"_s)->click();
    EXPECT_TRUE(waitUntil([&] { return h.recorder().state().is(Kind::idle); }));
    QCoreApplication::processEvents();
    // The same rule as "countdown cancelled" above, this time through the real button and a real
    // countdown instead of forced states.
    EXPECT_TRUE(h.shown());
    EXPECT_EQ(h.view().row(), QuickRecordView::Row::idle);
}

} // namespace
} // namespace bastovin::shell

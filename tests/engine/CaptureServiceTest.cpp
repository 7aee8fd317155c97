// The capture service on the shared test desktop: the window list, pictures of covered windows,
// a window's stream and its watch, the browser toolbar in a real snapshot, and an application's
// own sound.
#include "engine/CaptureService.h"

#include "common/Fixtures.h"
#include "common/HeldPool.h"
#include "common/Tones.h"
#include "engine/CaptureTestSupport.h"
#include "engine/ToolbarDetector.h"
#include "platform/DetachedWork.h"
#include "platform/HostClock.h"
#include "platform/SerialQueue.h"
#include "platform/x11/Connection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <unistd.h>

namespace bastovin {
namespace {

using test::FixtureProcess;
using test::FixtureWindow;
using test::PrivateSoundServer;
using test::run;
using test::uniqueTitle;
using test::waitUntil;

// Drives the capture service against real windows on an X display and real sound servers. A
// streaming test starts a fixture program, looks its window up with findListed, hands over
// callbacks that gather into a Received, starts the stream on a SerialQueue and polls with
// waitUntil, because pictures, events and sound arrive while the test goes on. Callbacks are set
// before the start, so nothing early is missed. After a stop, the over flag marks that nothing
// more may arrive. Listing, snapshots and thumbnails need no stream and are awaited directly.
TEST(CaptureService, StreamsAWindowAtItsRateAndFollowsItsSize)
{
    // The odd size is deliberate: 301 × 201 shows that the pictures are cut to 300 × 200.
    FixtureWindow square(
        { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Square")), QStringLiteral("--size"),
            QStringLiteral("301x201"), QStringLiteral("--pattern"), QStringLiteral("square") });
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    SerialQueue queue("capture-test");
    Received received;
    auto service = CaptureService::create();
    service->setCallbacks(received.callbacks());

    // Taken before the start, so that the first picture's time can be required to be later.
    const std::int64_t started = hostclock::nowNs();
    test::await(service->startWindowStream(targetFor(*window), 30, true, AudioMode::none, queue));
    // The moving square changes the window all the time. How fast the frames come is
    // record_window's to measure; here they must come, and never faster than asked: a picture
    // is taken no sooner than one interval after the one before (its time is taken after the
    // read, so one interval of slack over the whole run).
    ASSERT_TRUE(waitUntil([&] { return frameCount(received) >= 10; }, 30000));
    received.with([](Received& r) {
        // n pictures span n - 1 intervals, and one more is given away as slack. With 10 pictures
        // the first and last must lie at least 8 intervals of 1/30 s apart, about 267 ms.
        const std::size_t n = r.frames.size();
        EXPECT_GE(r.frames.back().ptsNs - r.frames.front().ptsNs, std::int64_t(n - 2) * 1'000'000'000 / 30);
        return 0;
    });

    received.with([&](Received& r) {
        // Starting from the time before the stream, the loop proves both that the first picture is
        // later than the start and that the times strictly increase.
        std::int64_t last = started;
        for (const auto& f : r.frames) {
            EXPECT_EQ(QSize(f.width, f.height), QSize(300, 200))
                << "even: the odd column and row are left out";
            EXPECT_GT(f.ptsNs, last) << "host-clock times, increasing";
            last = f.ptsNs;
        }
        EXPECT_LE(last, hostclock::nowNs());
        return 0;
    });

    // Odd again, so the pictures have to settle at 420 × 330 while the watch reports the window's
    // full 421 × 331.
    run(QStringLiteral("xdotool"),
        { QStringLiteral("windowsize"), square.hexId(), QStringLiteral("421"), QStringLiteral("331") });
    EXPECT_TRUE(waitUntil(
        [&] {
            return received.with([](Received& r) {
                return !r.frames.empty() && r.frames.back().width == 420 && r.frames.back().height == 330;
            });
        },
        5000))
        << "the watch notices the new size within a pass or two";
    received.with([](Received& r) {
        EXPECT_FALSE(r.windowFrames.empty());
        if (!r.windowFrames.empty()) {
            EXPECT_EQ(r.windowFrames.back().size(), (SizeD { 421, 331 }));
        }
        // A resize is told through the window frames; the events are for a window closed or
        // minimized.
        EXPECT_TRUE(r.events.empty());
        return 0;
    });

    test::await(service->stop());
    received.over = true; // nothing arrives after the stop
    queue.sync([] {}); // frames posted before the stop are routed (and dropped)
    witnessPictures(*window, queue, 5);
    // A stop that was asked for is not reported as a stream that ended.
    EXPECT_TRUE(received.with([](Received& r) { return r.stops.empty(); }));
}

// The captures run side by side, so the passes of the watch are waited for together and not once
// per case.
TEST(CaptureService, TheWatchTellsAClosedAndAMinimizedWindowOnce)
{
    struct Case {
        const char* name;
        std::function<void(FixtureWindow&)> act;
        CaptureService::WindowEvent event;
    };
    const Case cases[] = {
        { "closed", [](FixtureWindow& w) { w.end(); }, CaptureService::WindowEvent::closed },
        { "minimized", [](FixtureWindow& w) { w.minimize(); }, CaptureService::WindowEvent::minimized },
        // Unmapped by its application, the window still exists: off screen, not closed.
        { "withdrawn",
            [](FixtureWindow& w) {
                run(QStringLiteral("xdotool"), { QStringLiteral("windowunmap"), w.hexId() });
            },
            CaptureService::WindowEvent::minimized },
    };
    SerialQueue queue("capture-test");
    // The Received sits behind a pointer because its callbacks are handed out before the struct is
    // moved into the vector, and it must keep its address. Members are destroyed in reverse order,
    // so the service goes first, then the Received it reports to, then the window.
    struct Watched {
        std::unique_ptr<FixtureWindow> window;
        std::unique_ptr<Received> received;
        std::shared_ptr<CaptureService> service;
    };
    std::vector<Watched> watched;
    for (const auto& c : cases) {
        Watched w { std::make_unique<FixtureWindow>(
                        QStringList { QStringLiteral("--title"), uniqueTitle(QString::fromLatin1(c.name)),
                            QStringLiteral("--size"), QStringLiteral("300x200") }),
            std::make_unique<Received>(), CaptureService::create() };
        const auto window = findListed(w.window->id());
        ASSERT_TRUE(window) << c.name;
        w.service->setCallbacks(w.received->callbacks());
        test::await(w.service->startWindowStream(targetFor(*window), 10, true, AudioMode::none, queue));
        watched.push_back(std::move(w));
    }
    // Nothing is done to a window until all the streams have started. The entries were added in
    // the order of the cases, so one index serves both lists.
    for (std::size_t i = 0; i < watched.size(); ++i)
        cases[i].act(*watched[i].window);

    // Hands back a copy of the events, which can be compared while the service goes on.
    auto eventsOf = [](Received& r) { return r.with([](Received& x) { return x.events; }); };
    for (std::size_t i = 0; i < watched.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Closed at the next pass of the watch (once a second); minimized after two passes.
        EXPECT_TRUE(waitUntil([&] { return !eventsOf(*watched[i].received).empty(); }, 20000));
    }
    // The condition is never true, so this is a plain wait of 1.2 s, longer than the one second
    // between passes. A second report would have time to come before the lists are compared.
    waitUntil([] { return false; }, 1200); // another pass of the watch, had it gone on
    for (std::size_t i = 0; i < watched.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Comparing the whole list catches a repeated event as well as a wrong one.
        EXPECT_EQ(eventsOf(*watched[i].received), std::vector { cases[i].event });
        EXPECT_TRUE(watched[i].received->with([](Received& r) { return r.stops.empty(); }))
            << "the stream itself did not fail";
        // The closed window is left out because it may be gone before a pass has found it. A
        // minimized one takes two passes to be told, and its window still exists during them.
        if (cases[i].event == CaptureService::WindowEvent::minimized) {
            EXPECT_FALSE(watched[i].received->with([](Received& r) { return r.windowFrames.empty(); }))
                << "the frame on every pass that found the window";
        }
        test::await(watched[i].service->stop());
    }
}

// The fixture draws a toolbar of a known height, and the detector has to read that height back
// from the picture. It gets the snapshot's own scale, since a picture is measured in pixels and
// the answer is in points.
TEST(CaptureService, MeasuresTheBrowserToolbarInASnapshot)
{
    FixtureWindow browser({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Browser")),
        QStringLiteral("--size"), QStringLiteral("800x600"), QStringLiteral("--pattern"),
        QStringLiteral("browser"), QStringLiteral("--toolbar"), QStringLiteral("88") });
    const auto window = findListed(browser.id());
    ASSERT_TRUE(window);
    const auto snapshot = test::await(CaptureService::snapshot(window->scWindow));
    const auto result = detectToolbarHeight(snapshot.image, true, snapshot.scale, window->frame, window->id);
    // Compared as a std::string, which a failed check prints as readable text.
    EXPECT_EQ(result.note.toStdString(), "Detected 88 pt of browser toolbar.");
    EXPECT_EQ(result.heightPoints, 88);
}

// Both windows have the same size, place and content, and differ in the full-screen state alone. A
// rule that went by size would give the same answer twice and fail one pass.
TEST(CaptureService, AScreenSizedWindowIsFullScreenOnlyInFullScreenState)
{
    // A maximised browser fills the screen too, and keeps its toolbar.
    for (const bool fullScreen : { false, true }) {
        // Without decorations the client area itself can cover the whole 1920 × 1080 screen.
        QStringList arguments { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Big browser")),
            QStringLiteral("--size"), QStringLiteral("1920x1080"), QStringLiteral("--pos"),
            QStringLiteral("0,0"), QStringLiteral("--undecorated"), QStringLiteral("--pattern"),
            QStringLiteral("browser"), QStringLiteral("--toolbar"), QStringLiteral("88") };
        if (fullScreen)
            arguments << QStringLiteral("--fullscreen");
        FixtureWindow browser(arguments);
        const auto window = findListed(browser.id());
        ASSERT_TRUE(window);
        // Required before going on: a window that the window manager had made smaller would not
        // put the question this test is about.
        ASSERT_EQ(window->frame.size(), (SizeD { 1920, 1080 }));
        EXPECT_EQ(window->isFullScreen, fullScreen);
        const auto snapshot = test::await(CaptureService::snapshot(window->scWindow));
        // The detector is given the window's id and frame but not isFullScreen, so the flag
        // checked above is not what its answer rests on.
        const auto result
            = detectToolbarHeight(snapshot.image, true, snapshot.scale, window->frame, window->id);
        EXPECT_EQ(result.note.toStdString(),
            fullScreen ? "This window is full screen, so Chrome already hides its toolbar."
                       : "Detected 88 pt of browser toolbar.");
    }
}

// One listing is taken with all the fixtures already up, and each of them stands for one rule of
// what is listed and how it is described.
TEST(CaptureService, ListsTheDesktopsApplicationWindows)
{
    const QString title = uniqueTitle(QStringLiteral("Listed"));
    FixtureWindow plain({ QStringLiteral("--title"), title, QStringLiteral("--size"),
        QStringLiteral("400x300"), QStringLiteral("--pos"), QStringLiteral("60,70") });
    FixtureWindow noPid({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("No pid")),
        QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--no-pid") });
    // This window and the next have the same size and no title, so the class alone decides that
    // one is listed and the other is not.
    FixtureWindow untitledBrowser({ QStringLiteral("--untitled"), QStringLiteral("--class"),
        QStringLiteral("chromium,Chromium"), QStringLiteral("--size"), QStringLiteral("250x180") });
    FixtureWindow untitledOther({ QStringLiteral("--untitled"), QStringLiteral("--class"),
        QStringLiteral("xterm,XTerm"), QStringLiteral("--size"), QStringLiteral("250x180") });
    FixtureWindow utility(
        { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Palette")), QStringLiteral("--type"),
            QStringLiteral("utility"), QStringLiteral("--size"), QStringLiteral("300x300") });
    FixtureWindow minimized({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Minimized")),
        QStringLiteral("--size"), QStringLiteral("300x300") });
    // Done before the list is taken; at 300 × 300 the window is too small to pass as an off-screen
    // full-screen window.
    minimized.minimize();

    const auto windows = test::await(CaptureService::listWindows());
    // The pointer leads into the windows list, which is const and lives to the end of the test. A
    // window that was not listed gives null, which is why the fields are read only after an
    // ASSERT_TRUE.
    auto find = [&](quint32 id) -> const CaptureWindow* {
        for (const auto& w : windows)
            if (w.id == id)
                return &w;
        return nullptr;
    };

    const CaptureWindow* listed = find(plain.id());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->title, title);
    EXPECT_EQ(listed->pid, plain.pid());
    EXPECT_EQ(listed->bundleID, QStringLiteral("BastovinFixture"))
        << "the WM_CLASS class when no desktop file names it";
    EXPECT_EQ(listed->appName, QStringLiteral("BastovinFixture"));
    EXPECT_EQ(listed->frame.size(), (SizeD { 400, 300 }));
    EXPECT_TRUE(listed->isOnScreen);
    EXPECT_FALSE(listed->isMinimized);
    EXPECT_FALSE(listed->isFullScreen);
    // The handle names the application's own window as well as a frame window, which must have
    // been found and so is not 0.
    EXPECT_EQ(listed->scWindow.client, plain.id());
    EXPECT_NE(listed->scWindow.frame, 0u);

    // The client area's position, as xwininfo (an independent reader) sees it.
    const QString info = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), plain.hexId() });
    // Takes the rest of the line after the label and reads it as a number: "Absolute upper-left X:
    // 60" gives 60. The position asked for, 60,70, is not used for the comparison, because a
    // window manager's decorations can shift the client area away from it.
    const auto number = [&](const char* label) {
        const qsizetype at = info.indexOf(QLatin1String(label));
        return info.mid(at + qstrlen(label)).section(QLatin1Char('\n'), 0, 0).trimmed().toDouble();
    };
    EXPECT_EQ(listed->frame.x, number("Absolute upper-left X:"));
    EXPECT_EQ(listed->frame.y, number("Absolute upper-left Y:"));

    const CaptureWindow* withoutPid = find(noPid.id());
    ASSERT_TRUE(withoutPid) << "the process is found through the X-Resource extension";
    // The fixture was told to give no process id, yet the listing has to arrive at the right one.
    EXPECT_EQ(withoutPid->pid, noPid.pid());

    const CaptureWindow* browser = find(untitledBrowser.id());
    ASSERT_TRUE(browser) << "an untitled browser window of 250 × 180 is listed";
    EXPECT_EQ(browser->bundleID, QStringLiteral("chromium"));
    EXPECT_FALSE(find(untitledOther.id()));
    EXPECT_FALSE(find(utility.id()));
    EXPECT_FALSE(find(minimized.id())) << "off screen and not screen-sized";

    for (const auto& w : windows)
        EXPECT_NE(w.pid, getpid()) << "our own windows are never listed";
    // Neighbours may have equal names, hence at most 0. Only the application's name is checked
    // here; the order by title and id is covered by the tests of sortWindows.
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_LE(windows[i - 1].appName.compare(windows[i].appName, Qt::CaseInsensitive), 0);
}

// The question and the action have to agree: canCapture answers false without throwing, and
// listing the windows then throws.
TEST(CaptureService, WithoutAnXDisplayCaptureIsDeclined)
{
    // A Wayland session without XWayland looks like this to us.
    test::ScopedEnvironment noDisplay("DISPLAY", "");
    test::ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_FALSE(CaptureService::canCapture());
    // Caught by hand, since both the code and the text of the error are checked. FAIL returns from
    // the test, so a listing that succeeded does not run on.
    try {
        test::await(CaptureService::listWindows());
        FAIL() << "listed windows without a display";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), PlatformError::kCaptureDeclined);
        EXPECT_EQ(error.message().toStdString(), "Window capture needs an X11 session.");
    }
}

TEST(CaptureService, LeavesOutOurOwnWindows)
{
    // A window of this process, made the way any X client makes one.
    x11::Connection c;
    const xcb_window_t own = xcb_generate_id(c.get());
    // The value mask is 0, so override-redirect stays off and a window manager treats this as an
    // ordinary window. With its title and its size of 500 × 400, it has nothing but its process to
    // keep it off the list.
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, own, c.root(), 30, 30, 500, 400, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, c.screen()->root_visual, 0, nullptr);
    const std::string title = uniqueTitle(QStringLiteral("Own window")).toStdString();
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
        title.size(), title.data());
    // The property is written as one item of 32 bits read straight from this variable, so its type
    // has to be 32 bits wide.
    const std::uint32_t pid = getpid();
    xcb_change_property(
        c.get(), XCB_PROP_MODE_REPLACE, own, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c.get(), own);
    // xcb keeps requests in a buffer. Without the flush our window might not exist yet when the
    // fixture's window is listed, and its absence would prove nothing.
    xcb_flush(c.get());
    FixtureWindow other({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Other")),
        QStringLiteral("--size"), QStringLiteral("300x300") });

    ASSERT_TRUE(findListed(other.id())) << "a window made after ours is listed, so ours had time to be";
    EXPECT_FALSE(findListed(own));
    xcb_destroy_window(c.get(), own);
    xcb_flush(c.get());
}

TEST(CaptureService, ListsAScreenSizedWindowThatIsOffScreen)
{
    // A full-screen window on another desktop or minimised still counts, when titled.
    FixtureWindow big({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Presentation")),
        QStringLiteral("--size"), QStringLiteral("1920x1080"), QStringLiteral("--pos"), QStringLiteral("0,0"),
        QStringLiteral("--undecorated") });
    // Minimizing takes the window off the screen, which would drop an ordinary window from the
    // list. This one stays because it has a title and matches the 1920 × 1080 screen.
    big.minimize();
    const auto listed = findListed(big.id());
    ASSERT_TRUE(listed);
    // Being off screen and being minimized are separate facts: a window on another workspace is
    // off screen too, without being minimized.
    EXPECT_FALSE(listed->isOnScreen);
    EXPECT_TRUE(listed->isMinimized) << "minimised, not on another workspace";
}

TEST(CaptureService, PicturesOfACoveredWindowShowItsOwnPixels)
{
    // The red window covers 500 to 800 across and 300 to 500 down, the blue one 450 to 950 and 250
    // to 650. Red is therefore hidden completely once blue is on top, and a picture read off the
    // screen would be blue.
    FixtureWindow red({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Red")),
        QStringLiteral("--size"), QStringLiteral("300x200"), QStringLiteral("--pos"),
        QStringLiteral("500,300"), QStringLiteral("--color"), QStringLiteral("ff0000") });
    FixtureWindow blue({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Blue")),
        QStringLiteral("--size"), QStringLiteral("500x400"), QStringLiteral("--pos"),
        QStringLiteral("450,250"), QStringLiteral("--color"), QStringLiteral("0000ff") });
    // Waits for the activation, so that blue is in front before the first picture is taken.
    run(QStringLiteral("xdotool"),
        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), blue.hexId() });
    // The second field is left 0, so the pictures have to be found from the window's own id.
    const CaptureHandle handle { red.id(), 0 };

    const QImage thumbnail = test::await(CaptureService::thumbnail(handle, 520));
    EXPECT_EQ(thumbnail.size(), QSize(520, 346)); // 520 × 200 / 300, whole pixels
    // The thumbnail is enlarged from 300 × 200, so one pixel in a hundred, about 1800 of 179920,
    // may differ from pure red. The snapshot below is not scaled and has to match in every pixel.
    EXPECT_GE(countPixels(thumbnail, 0xffff0000), 520 * 346 * 99 / 100);

    const auto snapshot = test::await(CaptureService::snapshot(handle));
    EXPECT_EQ(snapshot.scale, 1.0);
    ASSERT_EQ(snapshot.image.size(), QSize(300, 200));
    EXPECT_EQ(countPixels(snapshot.image, 0xffff0000), 300 * 200);
    // The top byte of a pixel is its alpha.
    EXPECT_EQ(snapshot.image.pixel(0, 0) >> 24, 0xffu) << "opaque";

    // Waits until the window is really unmapped; a picture taken sooner could still succeed. After
    // that both calls have to throw and not hand back an empty picture.
    run(QStringLiteral("xdotool"), { QStringLiteral("windowunmap"), QStringLiteral("--sync"), red.hexId() });
    EXPECT_THROW(test::await(CaptureService::snapshot(handle)), PlatformError);
    EXPECT_THROW(test::await(CaptureService::thumbnail(handle, 520)), PlatformError);
}

// The window is passed by value, so that it lasts across the suspension, while the two pointers
// lead to the caller's variables, which must outlive the coroutine. A failure leaves the picture
// as it was and still sets done, so the caller's wait ends and the missing pixels show what
// happened.
QCoro::Task<> takeThumbnail(CaptureHandle window, QImage* into, bool* done)
{
    try {
        *into = co_await CaptureService::thumbnail(window, 300);
    } catch (const std::exception&) {
    }
    *done = true;
}

TEST(CaptureService, ThumbnailsNeedNoThreadOfTheBlockingPool)
{
    // A recording starts on the blocking-work pool: were thumbnails taken there, a start would
    // wait behind a window list's batch. With every thread of that pool held, a thumbnail still
    // comes.
    FixtureWindow red({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Red")), QStringLiteral("--size"),
        QStringLiteral("300x200"), QStringLiteral("--color"), QStringLiteral("ff0000") });
    test::HeldPool held(*blockingPool());
    // If the pool were not fully held, a thumbnail that came would prove nothing.
    ASSERT_TRUE(held.holding());

    QImage picture;
    bool done = false;
    // Started without being awaited, so that the test stays in control and can free the pool even
    // when the thumbnail does not come.
    auto taking = takeThumbnail({ red.id(), 0 }, &picture, &done);
    // The outcome is kept and not asserted at once: the pool has to be released first, and the
    // coroutine has to finish before the variables it writes to go out of scope.
    const bool cameWhileHeld = waitUntil([&] { return done; }, 20000);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    // The real verdict: the second wait succeeds too when the thumbnail needed the pool, just
    // later.
    EXPECT_TRUE(cameWhileHeld);
    EXPECT_GE(countPixels(picture, 0xffff0000), 300 * 200 * 99 / 100);
}

TEST(CaptureService, RecordsTheWindowsApplicationAndNothingElse)
{
    // Another process plays 3000 Hz all along; each window's application plays 1000 Hz: from
    // its own process, from a child process, or starting only after the capture began.
    FixtureProcess other(
        QStringLiteral("fixture_tone"), { QStringLiteral("--freq"), QStringLiteral("3000") });
    struct Case {
        const char* name;
        QStringList arguments;
    };
    const Case cases[] = {
        { "own process", { QStringLiteral("--tone"), QStringLiteral("1000") } },
        { "child process",
            { QStringLiteral("--tone"), QStringLiteral("1000"), QStringLiteral("--tone-child") } },
        { "starts later",
            { QStringLiteral("--tone"), QStringLiteral("1000"), QStringLiteral("--tone-delay"),
                QStringLiteral("2") } },
    };
    SerialQueue queue("capture-test");
    // Holds what one case needs until all of them have been checked. The Received is behind a
    // pointer here too, so moving the struct does not move the object being filled.
    struct Capture {
        std::unique_ptr<FixtureWindow> window;
        std::shared_ptr<CaptureService> service;
        std::unique_ptr<Received> received;
    };
    std::vector<Capture> captures;
    // Read before the first stream starts, as the lower bound for the time stamps of all the
    // captures.
    const std::int64_t begun = hostclock::nowNs();
    for (const auto& c : cases) {
        Capture capture;
        // The common arguments come first and the case's own are added behind them, which decide
        // how the window's application makes its sound.
        capture.window = std::make_unique<FixtureWindow>(
            QStringList { QStringLiteral("--title"), uniqueTitle(QString::fromLatin1(c.name)),
                QStringLiteral("--size"), QStringLiteral("300x200") }
            + c.arguments);
        const auto window = findListed(capture.window->id());
        ASSERT_TRUE(window) << c.name;
        capture.received = std::make_unique<Received>();
        capture.service = CaptureService::create();
        capture.service->setCallbacks(capture.received->callbacks());
        test::await(capture.service->startWindowStream(targetFor(*window), 10, true, AudioMode::app, queue));
        captures.push_back(std::move(capture));
    }

    // In frames: one second of sound at 48000 Hz.
    const std::size_t second = 48000;
    // Measures the last second of sound, not the whole recording, so the silence before a tone
    // began does not pull the level down.
    auto tone = [&](Received& r, double frequency) {
        return r.with(
            [&](Received& x) { return test::toneLevel(lastSeconds(x.appAudio, second), frequency, 48000); });
    };
    // The captures are checked in turn but have all been running since the loop above, so the
    // delay of the late tone is partly over by the time it is looked at.
    for (std::size_t i = 0; i < captures.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Received& r = *captures[i].received;
        // Sound comes a little after the stream starts; a second of the tone is enough.
        auto frames
            = [&] { return r.with([&](Received& x) { return lastSeconds(x.appAudio, second).size(); }); };
        // Both conditions are needed: a full second of sound, so that the level is measured over a
        // known length, and the tone within it.
        EXPECT_TRUE(waitUntil([&] { return frames() == second && tone(r, 1000) > 0.3; }, 60000))
            << tone(r, 1000);
        // The other process has been playing since before the streams started. Its tone must stay
        // below 0.01, while the wanted one has to exceed 0.3.
        EXPECT_LT(tone(r, 3000), 0.01) << "the other process is not heard";
        r.with([begun](Received& x) {
            // Between the start of the streams and now, on the host clock (a second's margin for
            // the sound server's latency), however long a busy machine made the test take.
            const std::int64_t now = hostclock::nowNs();
            for (const auto& b : x.appAudio) {
                EXPECT_EQ(b.sampleRate, 48000);
                EXPECT_EQ(b.channels, 2);
                EXPECT_GT(b.ptsNs, begun - 1'000'000'000) << "stamped on the host clock";
                EXPECT_LT(b.ptsNs, now + 1'000'000'000) << "stamped on the host clock";
            }
            return 0;
        });
    }
    // The streams are stopped after all the checks, so each capture is examined while the others
    // are running.
    for (auto& capture : captures)
        test::await(capture.service->stop());
}

TEST(CaptureService, SoundFailuresStopNothingLeftRunning)
{
    FixtureWindow square(
        { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Square")), QStringLiteral("--size"),
            QStringLiteral("200x200"), QStringLiteral("--pattern"), QStringLiteral("square") });
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    PrivateSoundServer silent({}); // a server with no output at all
    // The server is the value PULSE_SERVER gets for the case, and the text is the exact wording
    // the failed start has to give.
    struct Case {
        const char* name;
        QByteArray server;
        AudioMode mode;
        std::string text;
    };
    // The first two cases differ only in the kind of sound asked for, so the wording has to follow
    // the mode. The third reaches a server that does run, and a missing output must be told apart
    // from a missing server.
    const Case cases[] = {
        { "no server, system", "unix:/nonexistent/native", AudioMode::system,
            "System audio isn't available: no sound server is running." },
        { "no server, application", "unix:/nonexistent/native", AudioMode::app,
            "The application's sound isn't available: no sound server is running." },
        { "no output", silent.address().toUtf8(), AudioMode::system,
            "System audio isn't available: there is no sound output to record." },
    };
    SerialQueue queue("capture-test");
    // Every case's capture lives to the end, refusing anything once its start failed: the
    // window's stream was stopped again.
    std::deque<Received> received;
    // The Received objects above are in a deque because adding to its end leaves the existing ones
    // in place, and earlier captures still report to theirs. The services are shared pointers,
    // which the vector may move freely.
    std::vector<std::shared_ptr<CaptureService>> services;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the service is created and kept for this pass of the loop, so the start sees
        // this case's server.
        test::ScopedEnvironment server("PULSE_SERVER", c.server);
        Received& delivered = received.emplace_back();
        // This reference leads into the vector and holds until the next service is added, so it is
        // used within this pass and no further.
        const auto& service = services.emplace_back(CaptureService::create());
        service->setCallbacks(delivered.callbacks());
        try {
            test::await(service->startWindowStream(targetFor(*window), 30, true, c.mode, queue));
            ADD_FAILURE() << "the start succeeded";
        } catch (const CaptureError& error) {
            // Just CaptureError is caught; an error of another kind leaves the test and fails it.
            EXPECT_EQ(error.message().toStdString(), c.text);
        }
        // Set once the start has failed: from here on a picture would mean that the window's
        // stream outlived the sound's failure.
        delivered.over = true;
    }
    witnessPictures(*window, queue, 5);
}

TEST(CaptureService, AStreamEndingOnItsOwnIsReportedOnceAndOnlyWhenNotStopping)
{
    FixtureWindow still({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Still")),
        QStringLiteral("--size"), QStringLiteral("200x200") });
    const auto window = findListed(still.id());
    ASSERT_TRUE(window);
    SerialQueue queue("capture-test");
    // Both captures live to the end: the one stopped first refuses anything while the other's
    // server is killed and its end noticed. A second report of an end fails too (Received).
    std::deque<Received> received;
    std::vector<std::shared_ptr<CaptureService>> services;
    // The capture that is stopped goes first, so that its silence is observed through the whole of
    // the second pass as well.
    for (const bool stopFirst : { true, false }) {
        SCOPED_TRACE(stopFirst ? "stopped first" : "server ends first");
        // Each pass gets a server of its own, with a null sink as the output to record, so killing
        // it disturbs neither the desktop's sound nor the other pass.
        test::PrivateSoundServer server({ QStringLiteral("module-null-sink sink_name=out") });
        test::ScopedEnvironment address("PULSE_SERVER", server.address().toUtf8());
        Received& delivered = received.emplace_back();
        const auto& service = services.emplace_back(CaptureService::create());
        service->setCallbacks(delivered.callbacks());
        test::await(service->startWindowStream(targetFor(*window), 10, true, AudioMode::system, queue));
        if (stopFirst) {
            test::await(service->stop());
            delivered.over = true;
        }
        // In the first pass this takes the server from a capture that has already stopped, which
        // must say nothing. In the second it ends the sound under a running one, which must report
        // it.
        server.kill();
        auto stops = [&] { return delivered.with([](Received& r) { return r.stops; }); };
        if (!stopFirst) {
            ASSERT_TRUE(waitUntil([&] { return !stops().empty(); }));
            // The count and the error itself are required before the message is read, since an
            // empty list or a missing error could not be looked into.
            ASSERT_EQ(stops().size(), 1u);
            ASSERT_TRUE(stops()[0]);
            EXPECT_TRUE(stops()[0]->message().startsWith(QLatin1String("The system sound stopped")))
                << stops()[0]->message().toStdString();
            // Stopping has to work after the stream has ended by itself, and over is set only
            // then, because the report was still welcome before.
            test::await(service->stop());
            delivered.over = true;
        }
    }
}

TEST(CaptureService, ChangesThatFindEveryBufferTakenAreCountedAsSkipped)
{
    // The receiver keeps every picture, as a writer that has fallen far behind would: once the
    // stream's buffers are all taken, the window's changes find none free and are skipped, and
    // counted so. Pictures fitted into a size the stream has not followed yet (the window was
    // resized, and the watch has not looked since) come from as few canvases as that, not from
    // a fresh one each.
    struct Case {
        // With a side of 120 the window's 200 × 200 has to be fitted into 120 × 120, so the
        // pictures take the scaling path; with 0 they keep the window's size.
        const char* name;
        double side; // of the stream, in points; 0 for the window's own
    };
    for (const Case c : { Case { "at the window's size", 0 }, Case { "fitted into another size", 120 } }) {
        SCOPED_TRACE(c.name);
        FixtureWindow square(
            { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Square")), QStringLiteral("--size"),
                QStringLiteral("200x200"), QStringLiteral("--pattern"), QStringLiteral("square") });
        const auto window = findListed(square.id());
        ASSERT_TRUE(window);
        SerialQueue queue("capture-test");
        // The callback adds to the kept pictures while the test counts and clears them, so both
        // take this lock.
        std::mutex mutex;
        std::vector<VideoFrame> kept;
        CaptureService::Callbacks callbacks;
        callbacks.video = [&](const VideoFrame& frame) {
            std::lock_guard lock(mutex);
            // The copy in the list keeps the picture's buffer in use, which is how the stream runs
            // out of free ones.
            kept.push_back(frame);
        };
        // The watch never looks: the stream keeps the size it was started with.
        CaptureService::Options options;
        options.watchInterval = std::chrono::hours(1);
        auto service = CaptureService::create(options);
        service->setCallbacks(callbacks);
        CaptureService::Target target = targetFor(*window);
        // With 0 the size that targetFor filled in stays as it is.
        if (c.side > 0)
            target.pointWidth = target.pointHeight = c.side;
        test::await(service->startWindowStream(target, 30, true, AudioMode::none, queue));
        // At 30 pictures a second, six buffers are used up in about 0.2 s, so the time allowed is
        // ample even on a busy machine.
        ASSERT_TRUE(waitUntil([&] { return service->frameCounts().skipped >= 3; }, 10000));
        {
            // The lock ends with this block. The wait below takes the same mutex in its condition,
            // and a std::mutex locked twice by one thread would hang the test.
            std::lock_guard lock(mutex);
            // The stream's six buffers.
            EXPECT_LE(kept.size(), 6u);
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept.back().width, c.side > 0 ? int(c.side) : 200);
            // Dropping the copies gives the buffers back, and the list starts empty, so a picture
            // found in it later is a new one.
            kept.clear();
        }
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(mutex);
            return !kept.empty();
        })) << "pictures come again once buffers are free";
        test::await(service->stop());
        // Lets deliveries posted before the stop finish, so that the callback is done with the
        // list and the lock before they go out of scope.
        queue.sync([] {});
        const CaptureService::FrameCounts counts = service->frameCounts();
        EXPECT_GE(counts.skipped, 3);
        // Nothing is lost from the count: a change the stream should have pictured was either
        // captured or skipped.
        EXPECT_EQ(counts.expected, counts.captured + counts.skipped);
    }
}

TEST(CaptureService, PicturesAfterItsQueueClosedGoNowhere)
{
    // The queue it delivers to goes while the window's stream still runs (a recording torn
    // down in a hurry): its next pictures go nowhere, not into the freed queue.
    FixtureWindow square(
        { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Square")), QStringLiteral("--size"),
            QStringLiteral("200x200"), QStringLiteral("--pattern"), QStringLiteral("square") });
    const auto window = findListed(square.id());
    ASSERT_TRUE(window);
    // Held by pointer so that the test can destroy it in the middle of the stream.
    auto queue = std::make_unique<SerialQueue>("capture-test");
    // Taken from the queue while it lives and usable after it is gone, it is how the test learns
    // that posts were refused.
    const DeliveryQueue delivery = *queue;
    Received received;
    auto service = CaptureService::create();
    service->setCallbacks(received.callbacks());
    test::await(service->startWindowStream(targetFor(*window), 30, true, AudioMode::none, *queue));
    // The stream has to be delivering before the queue goes, or the refusals would not be those of
    // a running stream.
    ASSERT_TRUE(waitUntil([&] { return frameCount(received) > 0; }));
    queue.reset();
    // The moving square keeps changing the window, so there are further pictures to be refused.
    EXPECT_TRUE(waitUntil([&] { return delivery.refusedPosts() > 0; }));
    // The stop must complete although the queue no longer exists.
    test::await(service->stop());
}

TEST(CaptureService, AWindowThatIsGoneCannotBeRecorded)
{
    // Kept outside the block, so the description outlives the window it describes and can be used
    // to ask for a stream.
    std::optional<CaptureWindow> window;
    {
        FixtureWindow closing({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Closing")),
            QStringLiteral("--size"), QStringLiteral("200x200") });
        window = findListed(closing.id());
    }
    ASSERT_TRUE(window);
    // The window may stay listed for a moment after its fixture ends, and a stream started then
    // could still succeed.
    ASSERT_TRUE(waitUntil([&] { return !findListed(window->id); }));
    SerialQueue queue("capture-test");
    auto service = CaptureService::create();
    try {
        test::await(service->startWindowStream(targetFor(*window), 30, true, AudioMode::none, queue));
        ADD_FAILURE() << "the start succeeded";
    } catch (const PlatformError& error) {
        // A window that is gone gets the same message as one that is minimized or not shown.
        EXPECT_EQ(error.message(), QStringLiteral("The window can't be captured while it is minimized or not shown."));
    }
}

} // namespace
} // namespace bastovin

// The capture service with the pointer moved, the whole system's sound recorded and windows
// stacked over each other: these need the desktop to themselves.
#include "common/Fixtures.h"
#include "common/Tones.h"
#include "engine/CaptureService.h"
#include "engine/CaptureTestSupport.h"
#include "platform/HostClock.h"
#include "platform/SerialQueue.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QRegion>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace bastovin {
namespace {

using test::FixtureProcess;
using test::FixtureWindow;
using test::run;
using test::uniqueTitle;
using test::waitUntil;

TEST(CaptureServiceDesktop, TheCursorIsInThePicturesOnlyWhenShown)
{
    FixtureWindow red({ QStringLiteral("--title"), uniqueTitle(QStringLiteral("Red")),
        QStringLiteral("--size"), QStringLiteral("400x300"), QStringLiteral("--pos"),
        QStringLiteral("300,300"), QStringLiteral("--color"), QStringLiteral("ff0000") });
    const auto window = findListed(red.id());
    ASSERT_TRUE(window);
    const int x = static_cast<int>(window->frame.midX());
    const int y = static_cast<int>(window->frame.midY());
    run(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(x), QString::number(y) });
    SerialQueue queue("capture-test");
    for (const bool hide : { false, true }) {
        SCOPED_TRACE(hide ? "hidden" : "shown");
        Received received;
        received.copyPictures = true;
        auto service = CaptureService::create();
        service->setCallbacks(received.callbacks());
        test::await(service->startWindowStream(targetFor(*window), 10, hide, AudioMode::none, queue));
        ASSERT_TRUE(waitUntil([&] { return frameCount(received) > 0; }));
        test::await(service->stop());
        const QImage picture = received.with([](Received& r) { return r.frames.front().picture; });
        int notRed = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                notRed += (picture.pixel(px, py) | 0xff000000) != 0xffff0000;
        if (hide)
            EXPECT_EQ(notRed, 0);
        else
            EXPECT_GT(notRed, 10) << "the cursor at the window's middle";
    }
}

TEST(CaptureServiceDesktop, SystemSoundHoldsEveryApplication)
{
    FixtureWindow player(
        { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Player")), QStringLiteral("--size"),
            QStringLiteral("300x200"), QStringLiteral("--tone"), QStringLiteral("1000") });
    FixtureProcess other(
        QStringLiteral("fixture_tone"), { QStringLiteral("--freq"), QStringLiteral("3000") });
    const auto window = findListed(player.id());
    ASSERT_TRUE(window);
    SerialQueue queue("capture-test");
    Received received;
    auto service = CaptureService::create();
    service->setCallbacks(received.callbacks());
    test::await(service->startWindowStream(targetFor(*window), 10, true, AudioMode::system, queue));
    auto level = [&](double frequency) {
        return received.with([&](Received& r) {
            return test::toneLevel(lastSeconds(r.systemAudio, 48000), frequency, 48000);
        });
    };
    auto frames
        = [&] { return received.with([](Received& r) { return lastSeconds(r.systemAudio, 48000).size(); }); };
    // A second of sound holding both tones.
    EXPECT_TRUE(waitUntil([&] { return frames() == 48000 && level(1000) > 0.3 && level(3000) > 0.3; }, 12000))
        << level(1000) << " " << level(3000);
    received.with([](Received& r) {
        EXPECT_TRUE(r.appAudio.empty()) << "only the system stream carries sound";
        return 0;
    });
    test::await(service->stop());
}

// Sound started ahead of the window's stream (while a countdown runs) is taken over by the
// stream: what it heard before the stream began comes first, so a recording whose first
// picture comes at once has its sound from that picture on. Sound of another kind started
// ahead is dropped.
TEST(CaptureServiceDesktop, SoundStartedAheadIsTakenOverWithWhatItHeard)
{
    FixtureWindow player(
        { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Player")), QStringLiteral("--size"),
            QStringLiteral("300x200"), QStringLiteral("--tone"), QStringLiteral("1000") });
    const auto window = findListed(player.id());
    ASSERT_TRUE(window);
    // An output that plays nothing may be suspended, and its monitor then hands over nothing.
    ASSERT_TRUE(waitUntil(
        [] { return !run(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("short"),
                                                   QStringLiteral("sink-inputs") })
                         .trimmed()
                         .isEmpty(); },
        15000))
        << "the player plays nothing";
    SerialQueue queue("capture-test");
    for (const AudioMode ahead : { AudioMode::system, AudioMode::app }) {
        SCOPED_TRACE(ahead == AudioMode::system ? "the system's sound ahead" : "the application's sound ahead");
        Received received;
        auto service = CaptureService::create();
        service->setCallbacks(received.callbacks());
        service->startSoundNow(*window, ahead);
        // Sound for a while ahead, held until the stream starts. (The test desktop's output
        // hands its monitor's first sound over only about two seconds after it is opened.)
        ASSERT_TRUE(waitUntil([&] { return service->soundRuns(); }, 30000)) << "the sound started ahead never ran";
        const std::int64_t runs = hostclock::nowNs();
        waitUntil([&] { return hostclock::nowNs() - runs > 700'000'000; });
        const std::int64_t streamStart = hostclock::nowNs();
        test::await(service->startWindowStream(targetFor(*window), 10, true, AudioMode::system, queue));
        ASSERT_TRUE(waitUntil([&] {
            return received.with([](Received& r) { return !r.systemAudio.empty() && !r.frames.empty(); });
        }));
        received.with([&](Received& r) {
            const std::int64_t first = r.systemAudio.front().ptsNs;
            // Counted in samples, not by their stamps: a monitor stamps its sound with the time
            // it will be heard, which the output's latency can put seconds later.
            double heard = 0;
            for (const AudioBuffer& b : r.systemAudio)
                heard += double(b.frames) / 48000;
            const double sinceStart = double(hostclock::nowNs() - streamStart) / 1e9;
            if (ahead == AudioMode::system)
                EXPECT_GT(heard, sinceStart + 0.3) << "the sound heard ahead comes first";
            else
                EXPECT_GT(first, streamStart - 500'000'000) << "the other kind of sound was dropped";
            EXPECT_LT(first, r.frames.front().ptsNs) << "sound from before the first picture";
            EXPECT_TRUE(r.appAudio.empty());
            return 0;
        });
        test::await(service->stop());
    }
}

// The exposures a fixture started with --report-exposes was told of since the last call, each
// with whether another client sent it.
struct Exposures {
    QRegion area;
    int sent = 0;
};

Exposures exposuresSoFar(FixtureWindow& window)
{
    run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), window.hexId(), QStringLiteral("-f"), QStringLiteral("_BASTOVIN_MARK"),
            QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_BASTOVIN_MARK"),
            QStringLiteral("1") });
    Exposures seen;
    for (QString line = window.nextLine(); line != QLatin1String("mark"); line = window.nextLine()) {
        if (line.isEmpty()) {
            ADD_FAILURE() << "the window did not see its mark";
            break;
        }
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(line.toUtf8().constData(), "expose %d,%d %dx%d", &x, &y, &w, &h) == 4) {
            seen.area += QRect(x, y, w, h);
            seen.sent += line.endsWith(QLatin1String(" sent"));
        }
    }
    return seen;
}

// The frame window's area on the root.
QRect frameArea(std::uint32_t client)
{
    x11::Connection c;
    const xcb_window_t frame = x11::topLevelOf(c, client);
    x11::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), frame), nullptr));
    return geometry ? QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
               geometry->height + 2 * geometry->border_width)
                    : QRect();
}

TEST(CaptureServiceDesktop, ThumbnailsAskAWindowToPaintOnlyWhatWasCovered)
{
    for (const bool covered : { false, true }) {
        SCOPED_TRACE(covered ? "partly covered" : "uncovered");
        FixtureWindow red(
            { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Red")), QStringLiteral("--size"),
                QStringLiteral("300x200"), QStringLiteral("--pos"), QStringLiteral("500,300"),
                QStringLiteral("--color"), QStringLiteral("ff0000"), QStringLiteral("--report-exposes") });
        std::optional<FixtureWindow> blue;
        if (covered) {
            blue.emplace(QStringList { QStringLiteral("--title"), uniqueTitle(QStringLiteral("Blue")),
                QStringLiteral("--size"), QStringLiteral("300x300"), QStringLiteral("--pos"),
                QStringLiteral("700,250"), QStringLiteral("--color"), QStringLiteral("0000ff") });
        }
        run(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                covered ? blue->hexId() : red.hexId() });
        const auto window = findListed(red.id());
        ASSERT_TRUE(window);
        const QRect area(
            int(window->frame.x), int(window->frame.y), int(window->frame.w), int(window->frame.h));
        QRegion hidden;
        if (covered) {
            hidden = QRegion(frameArea(blue->id()).intersected(area)).translated(-area.topLeft());
            ASSERT_FALSE(hidden.isEmpty());
        }
        exposuresSoFar(red); // the window manager's, from showing it

        const QImage thumbnail = test::await(CaptureService::thumbnail(window->scWindow, 300));
        const Exposures seen = exposuresSoFar(red);

        EXPECT_EQ(seen.sent, 0) << "no exposure sent by a client";
        const QRect shownButPainted = seen.area.subtracted(hidden).boundingRect();
        EXPECT_TRUE(shownButPainted.isEmpty())
            << "a part shown on the screen was painted again, within " << shownButPainted.x() << ","
            << shownButPainted.y() << " " << shownButPainted.width() << "x" << shownButPainted.height();
        EXPECT_GE(countPixels(thumbnail, 0xffff0000), 300 * 200 * 99 / 100);
    }
}

} // namespace
} // namespace bastovin

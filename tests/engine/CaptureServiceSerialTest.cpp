// The capture service with the pointer moved and the whole system's sound recorded: these need
// the desktop to themselves.
#include "common/Fixtures.h"
#include "common/Tones.h"
#include "engine/CaptureService.h"
#include "engine/CaptureTestSupport.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace bastovin

// The application model's two hot keys on the test desktop's X server, chosen in the settings
// and pressed with xdotool. Serial: the keys go to the whole desktop.
#include "ShellHarness.h"
#include "common/Fixtures.h"
#include "common/OtherXClient.h"
#include "platform/x11/XcbHotKeyGrabber.h"
#include "shell/HotKeyChoices.h"
#include "shell/HotKeyService.h"
#include "workflow/RecorderWindows.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::run;
using test::waitUntil;

// The model on the X server's grabs. A third hot key on the same grabber is pressed after the
// keys under test: once it has run, every press before it has been handled.
struct HotKeyDesktop {
    test::AppHarness h;
    std::unique_ptr<HotKeyService> marker;
    std::unique_ptr<QSignalSpy> markerRuns;
    std::unique_ptr<QSignalSpy> states;

    HotKeyDesktop()
    {
        auto grabber = std::make_unique<x11::XcbHotKeyGrabber>();
        EXPECT_TRUE(grabber->available());
        x11::HotKeyGrabber* shared = grabber.get();
        h.start(std::move(grabber));
        marker = std::make_unique<HotKeyService>(3, shared);
        markerRuns = std::make_unique<QSignalSpy>(marker.get(), &HotKeyService::activated);
        // Ctrl+Alt+Super+Shift+Space: no choice's combination.
        EXPECT_TRUE(marker->registerKey(keys::space, keys::control | keys::option | keys::command | keys::shift));
        states = std::make_unique<QSignalSpy>(&h.recorder(), &RecorderViewModel::stateChanged);
        // A chosen window, so each start gets as far as its countdown.
        h.source->windows = { test::fakeWindow(7, u"org.example.Editor"_s) };
        test::await(h.recorder().catalogue().refreshWindows());
        h.recorder().catalogue().selectWindow(h.recorder().catalogue().windows().front());
    }

    // Runs xdotool with `arguments`, then presses the marker; how often each hot key's action
    // ran: the recording toggled (each start shows the countdown) and the quick-record bar.
    std::pair<int, int> press(const QStringList& arguments)
    {
        const int quickBefore = h.quickRecord->toggles;
        run(u"xdotool"_s, arguments);
        run(u"xdotool"_s, { u"key"_s, u"ctrl+alt+super+shift+space"_s });
        EXPECT_TRUE(waitUntil([&] { return markerRuns->size() > 0; }, 10000));
        // A start asks the save folder off the main thread before its countdown.
        EXPECT_TRUE(waitUntil([&] {
            return !(RecorderTestAccess::isPreparingStart(h.recorder()) && h.recorder().state().is(RecorderState::Kind::idle));
        }));
        test::drainEvents();
        int starts = 0;
        for (const QList<QVariant>& change : *states)
            if (change.constFirst().value<RecorderState>() == RecorderState::countdown(3))
                ++starts;
        const std::pair<int, int> runs { starts, h.quickRecord->toggles - quickBefore };
        // Back to idle with no start left waiting, for the next press.
        if (h.recorder().state().is(RecorderState::Kind::countdown))
            h.recorder().toggleRecording();
        h.clock->advance(std::chrono::seconds(1));
        markerRuns->clear();
        states->clear();
        return runs;
    }
    std::pair<int, int> press(const QString& keys) { return press({ u"key"_s, keys }); }
};

TEST(AppModelHotKeys, EachChoiceInTheSettingsRunsItsOwnActionOnceAndTheOneBeforeNoLonger)
{
    struct Case {
        QLatin1StringView key;
        QString choice;
        QString keys;
    };
    const Case cases[] = {
        { bastovin::keys::hotKeyChoice, u"cmdShiftR"_s, u"super+shift+r"_s },
        { bastovin::keys::hotKeyChoice, u"ctrlOptR"_s, u"ctrl+alt+r"_s },
        { bastovin::keys::hotKeyChoice, u"optCmdR"_s, u"alt+super+r"_s },
        { bastovin::keys::hotKeyChoice, u"ctrlOptCmdR"_s, u"ctrl+alt+super+r"_s },
        { bastovin::keys::quickHotKey, u"ctrlOptSpace"_s, u"ctrl+alt+space"_s },
        { bastovin::keys::quickHotKey, u"ctrlOptCmdSpace"_s, u"ctrl+alt+super+space"_s },
        { bastovin::keys::quickHotKey, u"optShiftR"_s, u"alt+shift+r"_s },
        { bastovin::keys::quickHotKey, u"ctrlShiftR"_s, u"ctrl+shift+r"_s },
    };
    HotKeyDesktop desktop;
    QString previousStart = u"ctrl+alt+r"_s;
    QString previousQuick = u"ctrl+alt+space"_s;
    for (const Case& c : cases) {
        const bool start = c.key == bastovin::keys::hotKeyChoice;
        const std::string label = c.choice.toStdString();
        desktop.h.settings.set(c.key, c.choice);
        EXPECT_EQ(desktop.h.model->hotKeyProblem(), std::nullopt) << label;
        EXPECT_EQ(desktop.h.model->quickHotKeyProblem(), std::nullopt) << label;
        EXPECT_EQ(desktop.press(c.keys), std::make_pair(start ? 1 : 0, start ? 0 : 1)) << label;
        QString& previous = start ? previousStart : previousQuick;
        if (previous != c.keys) {
            EXPECT_EQ(desktop.press(previous), std::make_pair(0, 0)) << label << " then " << previous.toStdString();
        }
        previous = c.keys;
    }
}

TEST(AppModelHotKeys, HoldingTheKeyStartsOnce)
{
    HotKeyDesktop desktop;
    EXPECT_EQ(desktop.press({ u"keydown"_s, u"ctrl+alt+r"_s, u"sleep"_s, u"1.5"_s, u"keyup"_s, u"ctrl+alt+r"_s }),
        std::make_pair(1, 0));
}

TEST(AppModelHotKeys, AKeyHeldByAnotherProgramIsReportedUntilAnotherIsChosen)
{
    test::OtherXClient other;
    ASSERT_TRUE(other.grab({ XKB_KEY_r, x11::kControl | x11::kAlt }));
    HotKeyDesktop desktop;
    AppModel& model = *desktop.h.model;
    EXPECT_EQ(model.hotKeyProblem(),
        u"Ctrl+Alt+R is already used by another application or by the desktop, so it can't start "
        u"recordings. Pick a different shortcut."_s);
    EXPECT_EQ(model.quickHotKeyProblem(), std::nullopt);

    QSignalSpy problems(&model, &AppModel::hotKeyProblemChanged);
    desktop.h.settings.set(bastovin::keys::hotKeyChoice, u"optCmdR"_s);
    EXPECT_EQ(model.hotKeyProblem(), std::nullopt);
    EXPECT_EQ(problems.size(), 1);
    EXPECT_EQ(desktop.press(u"alt+super+r"_s), std::make_pair(1, 0));
}

} // namespace
} // namespace bastovin::shell

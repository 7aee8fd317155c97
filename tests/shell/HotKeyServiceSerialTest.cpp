// The two hot keys on the test desktop's X server, pressed with xdotool. Serial: the keys go
// to the whole desktop.
#include "common/Fixtures.h"
#include "common/OtherXClient.h"
#include "platform/x11/XcbHotKeyGrabber.h"
#include "shell/HotKeyChoices.h"
#include "shell/HotKeyService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::OtherXClient;
using test::run;
using test::waitUntil;

// The start/stop and quick-record services with the grabber they share. A third service
// holds a marker key pressed after the keys under test: once the marker runs, every press
// before it has been handled.
struct HotKeys {
    x11::XcbHotKeyGrabber grabber;
    HotKeyService start { 1, &grabber };
    HotKeyService quick { 2, &grabber };
    HotKeyService marker { 3, &grabber };
    QSignalSpy startRuns { &start, &HotKeyService::activated };
    QSignalSpy quickRuns { &quick, &HotKeyService::activated };
    QSignalSpy markerRuns { &marker, &HotKeyService::activated };

    HotKeys()
    {
        // Ctrl+Alt+Super+Shift+Space: no choice's combination.
        EXPECT_TRUE(marker.registerKey(keys::space, keys::control | keys::option | keys::command | keys::shift));
    }

    // Presses `keys`, then the marker; how often each service ran since the last call.
    std::pair<int, int> press(const QString& keys)
    {
        run(u"xdotool"_s, { u"key"_s, keys });
        run(u"xdotool"_s, { u"key"_s, u"ctrl+alt+super+shift+space"_s });
        EXPECT_TRUE(waitUntil([&] { return markerRuns.size() > 0; }, 10000));
        const std::pair<int, int> runs { int(startRuns.size()), int(quickRuns.size()) };
        startRuns.clear();
        quickRuns.clear();
        markerRuns.clear();
        return runs;
    }
};

TEST(HotKeyService, EachOfTheEightChoicesRunsOnlyItsOwnActionAndTheOneBeforeNoLonger)
{
    struct Case {
        std::optional<HotKeyChoice> start;
        std::optional<QuickHotKeyChoice> quick;
        QString keys;
    };
    const Case cases[] = {
        { HotKeyChoice::cmdShiftR, {}, u"super+shift+r"_s },
        { HotKeyChoice::ctrlOptR, {}, u"ctrl+alt+r"_s },
        { HotKeyChoice::optCmdR, {}, u"alt+super+r"_s },
        { HotKeyChoice::ctrlOptCmdR, {}, u"ctrl+alt+super+r"_s },
        { {}, QuickHotKeyChoice::ctrlOptSpace, u"ctrl+alt+space"_s },
        { {}, QuickHotKeyChoice::ctrlOptCmdSpace, u"ctrl+alt+super+space"_s },
        { {}, QuickHotKeyChoice::optShiftR, u"alt+shift+r"_s },
        { {}, QuickHotKeyChoice::ctrlShiftR, u"ctrl+shift+r"_s },
    };
    HotKeys hotKeys;
    ASSERT_TRUE(hotKeys.grabber.available());
    QString previousStart;
    QString previousQuick;
    for (const Case& c : cases) {
        const std::string label = c.keys.toStdString();
        // A new choice of a service replaces that service's previous one.
        QString& previous = c.start ? previousStart : previousQuick;
        const std::optional<QString> problem
            = c.start ? hotKeys.start.registerChoice(*c.start) : hotKeys.quick.registerChoice(*c.quick);
        ASSERT_EQ(problem, std::nullopt) << label;
        EXPECT_EQ(hotKeys.press(c.keys), std::make_pair(c.start ? 1 : 0, c.quick ? 1 : 0)) << label;
        if (!previous.isEmpty()) {
            EXPECT_EQ(hotKeys.press(previous), std::make_pair(0, 0)) << label << " after " << previous.toStdString();
        }
        previous = c.keys;
    }
}

TEST(HotKeyService, ACombinationHeldByAnotherProgramGivesTheConflictTextUntilAnotherIsChosen)
{
    OtherXClient other;
    ASSERT_TRUE(other.grab({ XKB_KEY_r, x11::kControl | x11::kAlt }));
    ASSERT_TRUE(other.grab({ XKB_KEY_space, x11::kControl | x11::kAlt }));
    HotKeys hotKeys;

    EXPECT_EQ(hotKeys.start.registerChoice(HotKeyChoice::ctrlOptR),
        u"Ctrl+Alt+R is already used by another application or by the desktop, so it can't start "
        u"recordings. Pick a different shortcut."_s);
    EXPECT_EQ(hotKeys.quick.registerChoice(QuickHotKeyChoice::ctrlOptSpace),
        u"Ctrl+Alt+Space is already used by another application or by the desktop, so it can't open "
        u"the quick-record bar. Pick a different shortcut."_s);

    EXPECT_EQ(hotKeys.start.registerChoice(HotKeyChoice::optCmdR), std::nullopt);
    EXPECT_EQ(hotKeys.press(u"alt+super+r"_s), std::make_pair(1, 0));
}

} // namespace
} // namespace bastovin::shell

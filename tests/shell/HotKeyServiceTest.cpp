// The hot-key service's registrations and dispatch, over a grabber that notes its calls.
#include "common/FakeHotKeyGrabber.h"
#include "common/Fixtures.h"
#include "shell/HotKeyChoices.h"
#include "shell/HotKeyService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;
using test::FakeHotKeyGrabber;
using test::waitUntil;
using x11::KeyCombination;

// Command is Super, Option is Alt, Control is Ctrl: so the two choice lists share no
// combination, as the stored choices require.
TEST(HotKeyService, EveryChoiceGrabsItsOwnCombination)
{
    const KeyCombination expected[] = {
        { XKB_KEY_r, x11::kSuper | x11::kShift },
        { XKB_KEY_r, x11::kControl | x11::kAlt },
        { XKB_KEY_r, x11::kAlt | x11::kSuper },
        { XKB_KEY_r, x11::kControl | x11::kAlt | x11::kSuper },
        { XKB_KEY_space, x11::kControl | x11::kAlt },
        { XKB_KEY_space, x11::kControl | x11::kAlt | x11::kSuper },
        { XKB_KEY_r, x11::kAlt | x11::kShift },
        { XKB_KEY_r, x11::kControl | x11::kShift },
    };
    FakeHotKeyGrabber grabber;
    HotKeyService start(1, &grabber);
    HotKeyService quick(2, &grabber);
    for (const HotKeyChoice choice : allCases<HotKeyChoice>())
        EXPECT_EQ(start.registerChoice(choice), std::nullopt);
    for (const QuickHotKeyChoice choice : allCases<QuickHotKeyChoice>())
        EXPECT_EQ(quick.registerChoice(choice), std::nullopt);
    ASSERT_EQ(grabber.grabs.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grabber.grabs[i], expected[i]) << i;
    // Each new choice gave the one before it back: one live combination per service.
    EXPECT_EQ(grabber.live.size(), 2u);
}

TEST(HotKeyService, RegistersOnlyWhatChangedAndGivesTheOldCombinationUpFirst)
{
    FakeHotKeyGrabber grabber;
    HotKeyService service(1, &grabber);
    const HotKeyCombination ctrlAltR = combinationOf(HotKeyChoice::ctrlOptR);
    const HotKeyCombination superShiftR = combinationOf(HotKeyChoice::cmdShiftR);

    EXPECT_TRUE(service.registerKey(ctrlAltR.keyCode, ctrlAltR.modifiers));
    EXPECT_TRUE(service.registerKey(ctrlAltR.keyCode, ctrlAltR.modifiers));
    EXPECT_EQ(grabber.grabs.size(), 1);
    EXPECT_TRUE(grabber.ungrabs.isEmpty());

    // Taken elsewhere: false, and the combination held before is gone too.
    grabber.taken.append(*keyCombinationFor(superShiftR.keyCode, superShiftR.modifiers));
    EXPECT_FALSE(service.registerKey(superShiftR.keyCode, superShiftR.modifiers));
    EXPECT_EQ(grabber.ungrabs.size(), 1);
    EXPECT_TRUE(grabber.live.empty());
    EXPECT_EQ(service.registeredKey(), std::nullopt);
    EXPECT_EQ(service.registerChoice(HotKeyChoice::cmdShiftR),
        u"Super+Shift+R is already used by another application or by the desktop, so it can't start "
        u"recordings. Pick a different shortcut."_s);
    // A failed combination is tried again the next time.
    EXPECT_EQ(grabber.grabs.size(), 3);

    // A key the stored choices do not name is refused.
    EXPECT_FALSE(service.registerKey(99, ctrlAltR.modifiers));
}

TEST(HotKeyService, APressRunsOnlyItsOwnServiceOnceAndLater)
{
    FakeHotKeyGrabber grabber;
    HotKeyService start(1, &grabber);
    HotKeyService quick(2, &grabber);
    QSignalSpy startRuns(&start, &HotKeyService::activated);
    QSignalSpy quickRuns(&quick, &HotKeyService::activated);
    ASSERT_EQ(start.registerChoice(HotKeyChoice::ctrlOptR), std::nullopt);
    ASSERT_EQ(quick.registerChoice(QuickHotKeyChoice::ctrlOptSpace), std::nullopt);
    const KeyCombination startKeys = grabber.live.begin()->second;
    const KeyCombination quickKeys = std::next(grabber.live.begin())->second;

    grabber.press(quickKeys);
    EXPECT_EQ(quickRuns.size(), 0); // not while the key event is being handled
    ASSERT_TRUE(waitUntil([&] { return quickRuns.size() == 1; }));
    EXPECT_EQ(startRuns.size(), 0);

    // A press still on its way when the service unregistered runs nothing, also after the
    // service registered again; the handler is attached once, so a press runs it once.
    grabber.press(startKeys);
    start.unregister();
    ASSERT_TRUE(start.registerKey(combinationOf(HotKeyChoice::ctrlOptR).keyCode,
        combinationOf(HotKeyChoice::ctrlOptR).modifiers));
    grabber.press(startKeys);
    grabber.press(quickKeys);
    ASSERT_TRUE(waitUntil([&] { return quickRuns.size() == 2; }));
    EXPECT_EQ(startRuns.size(), 1);
}

TEST(HotKeyService, GoingAwayGivesItsCombinationBack)
{
    FakeHotKeyGrabber grabber;
    {
        HotKeyService service(1, &grabber);
        ASSERT_EQ(service.registerChoice(HotKeyChoice::ctrlOptR), std::nullopt);
    }
    EXPECT_TRUE(grabber.live.empty());
}

} // namespace
} // namespace bastovin::shell

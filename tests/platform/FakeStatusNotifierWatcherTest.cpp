// The fake tray registry answers Qt's own tray icon, run as a program of its own on a bus of
// the test's own, as the real tray host would.
#include "common/FakeStatusNotifierWatcher.h"
#include "common/Fixtures.h"
#include "common/PrivateBus.h"

#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;
using test::waitUntil;

TEST(FakeStatusNotifierWatcher, ATrayIconRegistersAndLeavesWhenHidden)
{
    test::PrivateBus bus;
    test::FakeStatusNotifierWatcher watcher(bus.address());
    ASSERT_TRUE(watcher.registered());
    test::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    test::FixtureProcess tray(u"fixture_tray"_s, {});

    EXPECT_EQ(tray.nextLine(), u"available 1"_s);
    ASSERT_TRUE(waitUntil([&] { return watcher.items().size() == 1; }));
    tray.send("hide");
    EXPECT_TRUE(waitUntil([&] { return watcher.items().isEmpty(); }));
    tray.send("show");
    EXPECT_TRUE(waitUntil([&] { return watcher.items().size() == 1; }));
    EXPECT_EQ(watcher.registrations().size(), 2);
    tray.send("quit");
    EXPECT_TRUE(tray.exitsCleanly());
}

} // namespace
} // namespace bastovin

// One instance per session, on a bus of the test's own: in this process through connections
// of their own, and across processes with the fixture program.
#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "common/PrivateBus.h"
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;
using Outcome = SingleInstance::Outcome;
using test::await;
using test::PrivateBus;
using test::waitUntil;

// The helpers below ask the bus about this name directly, so it has to be the one SingleInstance
// claims.
const QString kName = u"com.bastovin.app"_s;

// Calls the bus daemon itself, blocking until it replies, and returns the first argument of the
// reply. An error, such as asking about a name nobody owns, gives an invalid QVariant.
QVariant askBus(QDBusConnection& bus, const QString& method, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, method);
    call << name;
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

// The owner of the name and the connections waiting for it.
QStringList queuedOwners(QDBusConnection& bus)
{
    // An invalid QVariant converts to an empty list, so a name without an owner has zero entries
    // here.
    return askBus(bus, u"ListQueuedOwners"_s, kName).toStringList();
}

// Takes a unique connection name as well as a well-known one, and gives -1 when the bus knows no
// process for it.
qint64 processOf(QDBusConnection& bus, const QString& name)
{
    const QVariant pid = askBus(bus, u"GetConnectionUnixProcessID"_s, name);
    return pid.isValid() ? pid.toLongLong() : -1;
}

TEST(SingleInstance, ALaterInstanceHandsOverToTheFirst)
{
    PrivateBus bus;
    SingleInstance first(bus.connect());
    // The spy has to be in place before the second instance claims, or it would miss the signal.
    QSignalSpy activated(&first, &SingleInstance::activateRequested);
    EXPECT_EQ(await(first.claim()), Outcome::primary);

    SingleInstance second(bus.connect());
    EXPECT_EQ(await(second.claim()), Outcome::handedOver);
    // Activate was answered after the first had been told.
    EXPECT_EQ(activated.size(), 1);
}

TEST(SingleInstance, WithoutABusItRunsOnItsOwn)
{
    // Connecting to a dead address still returns a connection object, only one that isn't
    // connected, and claim must cope with that.
    SingleInstance alone(QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"no-bus"_s));
    EXPECT_EQ(await(alone.claim()), Outcome::standalone);
    QDBusConnection::disconnectFromBus(u"no-bus"_s);
}

TEST(SingleInstance, ARelaunchedInstanceWaitsUntilItsPredecessorHasGone)
{
    PrivateBus bus;
    QDBusConnection probe = bus.connect();
    // Held by pointer so that the test can end the predecessor halfway and so free the name.
    auto predecessor = std::make_unique<SingleInstance>(bus.connect());
    ASSERT_EQ(await(predecessor->claim()), Outcome::primary);
    QSignalSpy activated(predecessor.get(), &SingleInstance::activateRequested);

    // The predecessor's name is held by this very process.
    SingleInstance successor(bus.connect());
    // Both instances live in this process, so its own pid is the predecessor's. Ten minutes is far
    // longer than the test takes, so only the freed name can complete the claim, not the time
    // limit.
    auto claim = successor.claim(QCoreApplication::applicationPid(), std::chrono::minutes(10));
    // Two entries are the holder and the successor behind it. Only once the successor is queued
    // does an unfinished claim show that it is waiting.
    ASSERT_TRUE(waitUntil([&] { return queuedOwners(probe).size() == 2; }));
    EXPECT_FALSE(claim.isReady());
    EXPECT_EQ(activated.size(), 0);

    // Once the holder lets go, the bus passes the name to the next connection in the queue.
    predecessor.reset();
    EXPECT_EQ(await(std::move(claim)), Outcome::primary);
    EXPECT_EQ(queuedOwners(probe).size(), 1);
}

TEST(SingleInstance, ARelaunchHandsOverWhenThePredecessorStaysOrIsNotTheHolder)
{
    PrivateBus bus;
    QDBusConnection probe = bus.connect();
    SingleInstance first(bus.connect());
    ASSERT_EQ(await(first.claim()), Outcome::primary);
    QSignalSpy activated(&first, &SingleInstance::activateRequested);

    SingleInstance waitedTooLong(bus.connect());
    // The pid is the holder's, but the holder outlives the 200 ms, so the wait ends in a handover.
    EXPECT_EQ(await(waitedTooLong.claim(QCoreApplication::applicationPid(), std::chrono::milliseconds(200))),
        Outcome::handedOver);
    // The instance holding the name is not the one a relaunch replaces: no wait at all.
    SingleInstance otherHolder(bus.connect());
    // Process 1 does not hold the name. If claim waited regardless, the hour would stall the test.
    EXPECT_EQ(await(otherHolder.claim(1, std::chrono::hours(1))), Outcome::handedOver);

    EXPECT_EQ(activated.size(), 2);
    // The instance that gave up must also have left the queue; otherwise the bus could hand it the
    // name later, after it had reported handing over.
    EXPECT_EQ(queuedOwners(probe).size(), 1);
}

TEST(SingleInstance, ReadsTheRelaunchOption)
{
    const QString option = SingleInstance::relaunchOption;
    EXPECT_EQ(SingleInstance::relaunchedFrom({ u"bastovin"_s }), std::nullopt);
    EXPECT_EQ(SingleInstance::relaunchedFrom({ u"bastovin"_s, option, u"4242"_s }), 4242);
    EXPECT_EQ(SingleInstance::relaunchedFrom({ u"bastovin"_s, option }), std::nullopt);
    EXPECT_EQ(SingleInstance::relaunchedFrom({ u"bastovin"_s, option, u"x1"_s }), std::nullopt);
    EXPECT_EQ(SingleInstance::relaunchedFrom({ u"bastovin"_s, option, u"-7"_s }), std::nullopt);
    // When the option is repeated, the last one counts.
    EXPECT_EQ(SingleInstance::relaunchedFrom({ u"bastovin"_s, option, u"1"_s, option, u"2"_s }), 2);
}

// The fixture program claims the name on the session bus, which here is the private one.
class Instance : public test::FixtureProcess {
public:
    Instance()
        : FixtureProcess(u"fixture_instance"_s, {})
    {
    }
};

TEST(SingleInstance, ASecondLaunchActivatesTheFirstAndARelaunchTakesOverOnlyAfterTheOldOneQuits)
{
    PrivateBus bus;
    QDBusConnection probe = bus.connect();
    // The fixture processes inherit this environment, so it has to be set before the first of them
    // starts.
    test::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

    Instance first;
    // Waiting for this line makes sure the first process owns the name before the second one
    // starts and competes for it.
    ASSERT_EQ(first.nextLine(), u"primary"_s);
    Instance second;
    EXPECT_EQ(second.nextLine(), u"handedOver"_s);
    EXPECT_TRUE(second.exitsCleanly());
    EXPECT_EQ(first.nextLine(), u"activated"_s);

    first.send("relaunch");
    ASSERT_EQ(first.nextLine(), u"successor started"_s);
    // Told so, the old instance may quit: the new one already waits in the queue behind it.
    const QStringList owners = queuedOwners(probe);
    ASSERT_EQ(owners.size(), 2);
    // The first instance starts the successor itself, so the test has no process object for it.
    // Its pid is found as that of the queued owner that isn't the first.
    qint64 successor = -1;
    for (const QString& owner : owners)
        if (processOf(probe, owner) != first.pid())
            successor = processOf(probe, owner);
    ASSERT_GT(successor, 0);
    EXPECT_EQ(processOf(probe, kName), first.pid());

    // Read while the process still runs, for the comparison after it has exited.
    const qint64 firstPid = first.pid();
    first.send("quit");
    EXPECT_TRUE(first.exitsCleanly());
    EXPECT_TRUE(waitUntil([&] { return processOf(probe, kName) == successor; }));
    EXPECT_NE(successor, firstPid);

    // The successor has to behave as a full primary, so a further launch hands over to it.
    Instance later;
    EXPECT_EQ(later.nextLine(), u"handedOver"_s);
    EXPECT_TRUE(later.exitsCleanly());

    ::kill(static_cast<pid_t>(successor), SIGTERM);
    // The queue is empty once the bus has noticed that the successor's connection closed.
    EXPECT_TRUE(waitUntil([&] { return queuedOwners(probe).isEmpty(); }));
}

} // namespace
} // namespace bastovin

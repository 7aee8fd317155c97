// Notifications through a notification server on a bus of the test's own.
#include "common/AwaitTask.h"
#include "common/FakeNotificationServer.h"
#include "common/Fixtures.h"
#include "common/PrivateBus.h"
#include "platform/desktop/NotificationCenter.h"

#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using test::FakeNotificationServer;
using test::PrivateBus;
using test::waitUntil;

// Creates an empty file, closed again when `file` goes out of scope. The check on opening doesn't
// stop the test, so the path comes back even if the file could not be made.
QString makeFile(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

// Two notifications with different files are shown at once, so a click has to be matched to its
// file through the id that post() gave back.
TEST(NotificationCenter, ShowsTheNotificationAndReportsAClickWithItsFile)
{
    // The bus is declared first and so destroyed last, after the server and the center that
    // connect to it.
    PrivateBus bus;
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.registered());
    NotificationCenter center(bus.connect());
    QSignalSpy activated(&center, &NotificationCenter::activated);
    QTemporaryDir folder;
    const QString first = makeFile(folder, u"Recording 2024-05-01 10.00.00.mp4"_s);
    const QString second = makeFile(folder, u"Recording 2024-05-01 10.05.00.mp4"_s);

    EXPECT_TRUE(await(center.granted()));
    const auto id = await(center.post({ u"Recording saved"_s, u"first · 00:03 · 1.2 MB"_s, first }));
    ASSERT_TRUE(id);
    const auto otherId = await(center.post({ u"Recording saved"_s, u"second"_s, second }));
    ASSERT_TRUE(otherId);

    const auto calls = server.notifications();
    // Stops the test here on a wrong count, since calls[0] is read below.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].id, *id);
    EXPECT_EQ(calls[0].appName, u"Bastovin"_s);
    EXPECT_EQ(calls[0].replacesId, 0u);
    EXPECT_EQ(calls[0].summary, u"Recording saved"_s);
    EXPECT_EQ(calls[0].body, u"first · 00:03 · 1.2 MB"_s);
    // Actions travel as a flat list of pairs, a key and then its label: here the key is "default"
    // and the label "Open".
    EXPECT_EQ(calls[0].actions, QStringList({ u"default"_s, u"Open"_s }));
    EXPECT_EQ(calls[0].hints.value(u"desktop-entry"_s).toString(), u"com.bastovin.app"_s);
    EXPECT_EQ(calls[0].expireTimeout, -1);

    // The server's signals arrive in order: once the last click is reported, the ones before
    // it have been handled. An id the server never gave us, any action name, a closed one.
    server.invokeAction(*id + *otherId + 100);
    // The id just used is larger than both real ones (1 and 2 would give 103), so it matches
    // neither. Had it been reported, the first entry would not be the second file.
    server.invokeAction(*otherId, u"Open"_s);
    ASSERT_TRUE(waitUntil([&] { return activated.size() == 1; }));
    EXPECT_EQ(activated[0][0].toString(), second);

    // The click on the closed notification goes out before the one on the first. If it still
    // counted, activated[1] would hold the second file instead.
    server.close(*otherId);
    server.invokeAction(*otherId);
    server.invokeAction(*id);
    ASSERT_TRUE(waitUntil([&] { return activated.size() == 2; }));
    EXPECT_EQ(activated[1][0].toString(), first);
}

// A click names a file that was deleted since, or comes from a program that is not the server
// that showed the notification: nothing opens.
TEST(NotificationCenter, IgnoresAClickOnAGoneFileAndOneFromAnotherSender)
{
    PrivateBus bus;
    FakeNotificationServer server(bus.address());
    NotificationCenter center(bus.connect());
    QSignalSpy activated(&center, &NotificationCenter::activated);
    QTemporaryDir folder;
    const QString gone = makeFile(folder, u"gone.mp4"_s);
    const QString kept = makeFile(folder, u"kept.mp4"_s);
    const auto goneId = await(center.post({ u"Recording saved"_s, u"gone"_s, gone }));
    const auto keptId = await(center.post({ u"Recording saved"_s, u"kept"_s, kept }));
    ASSERT_TRUE(goneId && keptId);
    // Removed only after posting, so the file existed when its notification was shown and is
    // missing only at the click.
    ASSERT_TRUE(QFile::remove(gone));

    // A second connection has its own unique name on the bus. The forged signal carries the same
    // path, interface and a real id, so only its sender tells it apart.
    QDBusConnection impostor = bus.connect();
    QDBusMessage forged = QDBusMessage::createSignal(
        NotificationCenter::path, NotificationCenter::service, u"ActionInvoked"_s);
    forged << *keptId << u"default"_s;
    ASSERT_TRUE(impostor.send(forged));
    // Once the bus has answered the impostor, it has passed the forged signal on, ahead of
    // the server's click.
    impostor.call(QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"GetId"_s));
    // The gone file's click is sent first, so a report of it would come ahead of the kept one's.
    server.invokeAction(*goneId);
    server.invokeAction(*keptId);

    ASSERT_TRUE(waitUntil([&] { return activated.size() == 1; }));
    EXPECT_EQ(activated[0][0].toString(), kept);
}

TEST(NotificationCenter, EscapesTheBodyOnlyForServersThatReadMarkup)
{
    struct Case {
        QStringList capabilities;
        QString body;
    };
    const QList<Case> cases {
        { { u"actions"_s, u"body"_s }, u"Tom & Jerry <1>.mp4"_s },
        { { u"actions"_s, u"body"_s, u"body-markup"_s }, u"Tom &amp; Jerry &lt;1&gt;.mp4"_s },
    };
    // Each round has a bus and server of its own, so the count of notifications starts from zero
    // and the center meets just one set of capabilities.
    for (const Case& c : cases) {
        PrivateBus bus;
        FakeNotificationServer server(bus.address(), c.capabilities);
        NotificationCenter center(bus.connect());
        ASSERT_TRUE(await(center.post({ u"Recording saved"_s, u"Tom & Jerry <1>.mp4"_s, u"/tmp/x.mp4"_s })));
        ASSERT_EQ(server.notifications().size(), 1);
        EXPECT_EQ(server.notifications()[0].body, c.body) << c.capabilities.join(u' ').toStdString();
    }
}

TEST(NotificationCenter, WithoutAServerOrABusNothingIsShown)
{
    PrivateBus bus;
    NotificationCenter noServer(bus.connect());
    EXPECT_FALSE(await(noServer.granted()));
    EXPECT_FALSE(await(noServer.post({ u"Recording saved"_s, u"body"_s, u"/tmp/x.mp4"_s })));

    // A server that has quit is no longer asked.
    FakeNotificationServer server(bus.address());
    // This center sees the server come and go: the true answer first shows that the false one
    // after leave() comes from the server's departure.
    NotificationCenter center(bus.connect());
    EXPECT_TRUE(await(center.granted()));
    server.leave();
    EXPECT_FALSE(await(center.granted()));
    EXPECT_FALSE(await(center.post({ u"Recording saved"_s, u"body"_s, u"/tmp/x.mp4"_s })));
    EXPECT_TRUE(server.notifications().isEmpty());

    // Nothing listens at this address, so the connection is never established; both calls must
    // still finish with a negative answer.
    NotificationCenter noBus(QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"no-bus"_s));
    EXPECT_FALSE(await(noBus.granted()));
    EXPECT_FALSE(await(noBus.post({ u"Recording saved"_s, u"body"_s, u"/tmp/x.mp4"_s })));
    // Qt keeps a connection under its name even when connecting failed, so the name is released
    // here.
    QDBusConnection::disconnectFromBus(u"no-bus"_s);
}

} // namespace
} // namespace bastovin

// The feed checker against a small HTTP server on this computer: what each feed gives, what a
// failure gives, and that every finished check is noted.
#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/FeedUpdater.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bastovin::shell {

// The feed server of these tests is plain http on this computer, which the program itself never
// fetches from.
struct FeedUpdaterTestAccess {
    // Must run before the first check, since it replaces the test by which the updater accepts a
    // feed address.
    static void trustThisComputer(FeedUpdater& updater)
    {
        updater.trustsFeed_ = [](const QUrl& url) {
            return isTrustedUpdateUrl(url)
                || (url.scheme() == u"http" && QHostAddress(url.host()).isLoopback());
        };
    }
};

namespace {

using namespace Qt::StringLiterals;
using Kind = FeedUpdater::Outcome::Kind;
using test::waitUntil;

// Serves one feed at /appcast.xml; counts the requests.
class FeedServer {
public:
    int status = 200;
    QByteArray body;
    bool silent = false; // takes the request and never answers
    int requests = 0;

    FeedServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    QString base() const { return u"http://127.0.0.1:%1/"_s.arg(server_.serverPort()); }

private:
    void answer(QTcpSocket* socket)
    {
        // readyRead can fire several times for one request. Nothing happens until the whole first
        // line has arrived, and the property then keeps later data on the same socket from being
        // counted or answered again.
        if (!socket->canReadLine() || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        ++requests;
        // The request line looks like "GET /appcast.xml HTTP/1.1", so the second word is the path.
        // A line without spaces gives an empty value and ends in a 404.
        const bool feed = socket->readLine().split(' ').value(1) == "/appcast.xml";
        // The request is already counted and the socket stays open, so the client's own timeout
        // has to end the check.
        if (silent)
            return;
        const int code = feed ? status : 404;
        socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Type: application/rss+xml\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

// Builds a feed with one item per pair of version and channel, in the order given. An empty
// channel leaves the element out, which makes the item a stable one. The texts go in unescaped, so
// they must not contain XML special characters.
QByteArray feedOf(std::initializer_list<std::pair<const char*, const char*>> items)
{
    QByteArray text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>";
    for (const auto& [version, channel] : items) {
        text += QByteArray("<item><version>") + version + "</version>";
        if (*channel)
            text += QByteArray("<channel>") + channel + "</channel>";
        text += "<link>https://example.org/download</link></item>";
    }
    return text + "</channel></rss>";
}

struct Delegate : UpdaterDelegate {
    QString feed;
    QSet<QString> channels;
    QList<std::optional<QString>> cycles;

    QString feedURLString() const override { return feed; }
    QSet<QString> allowedChannels() const override { return channels; }
    void didFinishUpdateCycle(const std::optional<QString>& error) override { cycles.append(error); }
    bool shouldPostponeRelaunch(std::function<void()>) override { return false; }
    void willRelaunch() override { }
};

// The order of the members matters: the updater is built last and destroyed first, so the
// settings, the delegate and the list its callback appends to exist for its whole life. The
// callback captures this, so a harness must stay where it was built. The version 2.0 is the one
// that feeds are compared with.
struct UpdaterHarness {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(u"settings.json"_s) };
    FeedServer server;
    Delegate delegate;
    QList<Kind> shown;
    FeedUpdater updater { settings, delegate, u"2.0"_s,
        [this](const FeedUpdater::Outcome& outcome, const QString&) { shown.append(outcome.kind); } };

    UpdaterHarness()
    {
        FeedUpdaterTestAccess::trustThisComputer(updater);
        // The address is known once the server listens and is set after the updater is built, so
        // the updater has to ask the delegate for it later, not keep a copy from its construction.
        delegate.feed = server.base() + u"appcast.xml"_s;
    }
};

TEST(FeedUpdater, FeedsByChannel)
{
    struct Case {
        const char* name;
        QByteArray feed;
        bool beta;
        Kind kind;
        QString offered;
    };
    // With the stable channel the beta item is passed over and 2.0 is the best left, which is no
    // newer than the running version. Allowing "beta" makes 2.1 Beta 1 the offer.
    const QByteArray feed = feedOf({ { "1.9", "" }, { "2.0", "" }, { "2.1 Beta 1", "beta" } });
    const Case cases[] = {
        { "newer", feedOf({ { "2.0.1", "" }, { "1.0", "" } }), false, Kind::available, u"2.0.1"_s },
        { "same", feedOf({ { "2.0", "" } }), false, Kind::upToDate, {} },
        { "older", feedOf({ { "1.5", "" } }), false, Kind::upToDate, {} },
        { "beta only, stable channel", feed, false, Kind::upToDate, {} },
        { "beta only, beta channel", feed, true, Kind::available, u"2.1 Beta 1"_s },
        { "empty", feedOf({}), false, Kind::upToDate, {} },
    };
    for (const Case& c : cases) {
        // A fresh harness for each row starts the request count, the lists and the stored check
        // date from nothing.
        UpdaterHarness h;
        h.server.body = c.feed;
        if (c.beta)
            h.delegate.channels = { u"beta"_s };
        const FeedUpdater::Outcome outcome = test::await(h.updater.check(true));
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.update ? outcome.update->version : QString(), c.offered) << c.name;
        EXPECT_EQ(h.server.requests, 1) << c.name;
        // A check asked for by the user shows its outcome even when there is nothing new, unlike a
        // background check.
        EXPECT_EQ(h.shown, QList<Kind> { c.kind }) << c.name;
        EXPECT_EQ(h.delegate.cycles, QList<std::optional<QString>> { std::nullopt }) << c.name;
        EXPECT_TRUE(h.updater.lastUpdateCheckDate()) << c.name;
    }
}

TEST(FeedUpdater, FailuresEndTheCycleAndAreNoted)
{
    struct Case {
        const char* name;
        std::function<void(UpdaterHarness&)> arrange;
    };
    const Case cases[] = {
        { "malformed", [](UpdaterHarness& h) { h.server.body = "<rss><channel><item><version>3</channel>"; } },
        { "not found", [](UpdaterHarness& h) { h.server.status = 404; } },
        { "server error", [](UpdaterHarness& h) { h.server.status = 500; } },
        { "refused",
            [](UpdaterHarness& h) {
                // Listening briefly yields a port number that was free. The server is destroyed
                // when the lambda returns, so the later connection finds nobody there.
                QTcpServer closed;
                ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
                h.delegate.feed = u"http://127.0.0.1:%1/appcast.xml"_s.arg(closed.serverPort());
            } },
        { "no answer",
            [](UpdaterHarness& h) {
                h.server.silent = true;
                // Shortens the updater's wait to 300 ms, well inside the 30 seconds the test
                // allows for the cycle to end.
                h.updater.setTransferTimeout(std::chrono::milliseconds(300));
            } },
    };
    for (const Case& c : cases) {
        UpdaterHarness h;
        c.arrange(h);
        // No date is stored yet, so the date found at the end must come from the failed check
        // itself.
        EXPECT_FALSE(h.updater.lastUpdateCheckDate()) << c.name;
        int availability = 0;
        QObject::connect(&h.updater, &Updater::canCheckForUpdatesChanged, [&] { ++availability; });

        h.updater.checkForUpdates();
        EXPECT_FALSE(h.updater.canCheckForUpdates()) << c.name; // in flight
        ASSERT_TRUE(waitUntil([&] { return h.delegate.cycles.size() == 1; }, 30000)) << c.name;
        EXPECT_TRUE(h.delegate.cycles.first().has_value()) << c.name;
        EXPECT_TRUE(h.updater.canCheckForUpdates()) << c.name;
        // One change when the check starts and one when it ends: a failure must make checking
        // possible again.
        EXPECT_EQ(availability, 2) << c.name;
        EXPECT_EQ(h.shown, QList<Kind> { Kind::failed }) << c.name;
        EXPECT_TRUE(h.updater.lastUpdateCheckDate()) << c.name;
    }
}

TEST(FeedUpdater, BackgroundChecksTellOnlyAFoundUpdate)
{
    UpdaterHarness h;
    h.server.body = feedOf({ { "2.0", "" } });
    h.updater.checkForUpdatesInBackground();
    // The finished cycle is the only sign to wait for, since a background check that finds nothing
    // shows nothing. The second feed's 2.1 is newer than 2.0 and is shown, by the time its cycle
    // is counted.
    ASSERT_TRUE(waitUntil([&] { return h.delegate.cycles.size() == 1; }));
    EXPECT_TRUE(h.shown.isEmpty());
    h.server.body = feedOf({ { "2.1", "" } });
    h.updater.checkForUpdatesInBackground();
    ASSERT_TRUE(waitUntil([&] { return h.delegate.cycles.size() == 2; }));
    EXPECT_EQ(h.shown, QList<Kind> { Kind::available });
}

TEST(FeedUpdater, NothingIsFetchedWithoutATrustedFeed)
{
    for (const QString& feed : { QString(), u"http://example.org/appcast.xml"_s, u"file:///etc/passwd"_s }) {
        UpdaterHarness h;
        h.delegate.feed = feed;
        EXPECT_FALSE(h.updater.canCheckForUpdates()) << feed.toStdString();
        h.updater.checkForUpdates();
        // A refused address still gives a failed outcome to the caller, but no cycle is reported
        // to the delegate, unlike a fetch that was tried and failed.
        EXPECT_EQ(test::await(h.updater.check(true)).kind, Kind::failed);
        EXPECT_TRUE(h.delegate.cycles.isEmpty());
        EXPECT_EQ(h.server.requests, 0);
    }
}

// The program as shipped: the tests' own server on this computer, plain http, is not a feed.
TEST(FeedUpdater, TheProgramFetchesNoPlainHttpFeedNotEvenOnThisComputer)
{
    // Set up by hand because the harness would widen the accepted addresses. The feed offers 2.1
    // to a 2.0 program, so it would have an update to show if it were fetched.
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(u"settings.json"_s));
    FeedServer server;
    server.body = feedOf({ { "2.1", "" } });
    Delegate delegate;
    delegate.feed = server.base() + u"appcast.xml"_s;
    int shown = 0;
    FeedUpdater updater(settings, delegate, u"2.0"_s, [&](const FeedUpdater::Outcome&, const QString&) { ++shown; });
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_EQ(test::await(updater.check(true)).kind, Kind::failed);
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(shown, 0);
}

TEST(FeedUpdater, AutomaticChecksAreOffUntilTurnedOnAndNeverInstall)
{
    UpdaterHarness h;
    EXPECT_FALSE(h.updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(h.updater.allowsAutomaticUpdates());
    int changes = 0;
    QObject::connect(&h.updater, &Updater::automaticallyChecksForUpdatesChanged, [&] { ++changes; });
    h.updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(h.updater.automaticallyChecksForUpdates());
    EXPECT_TRUE(h.settings.boolValue(bastovin::keys::automaticUpdateChecks));
    // Setting the same value again emits nothing, so the count stays at 1 until the switch to
    // false makes it 2.
    h.updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(changes, 1);
    h.updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace bastovin::shell

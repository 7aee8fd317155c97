// The tab service against a made-up browser: a process in a fake process folder whose
// debugging port is a small HTTP server of the test's own.
#include "platform/browser/ChromeTabService.h"

#include "FakeProcesses.h"
#include "TabFailure.h"
#include "common/AwaitTask.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace bastovin::browser {
namespace {

using test::FakeProcesses;
using test::tabFailure;

// Answers GET requests by path; every request and answer is logged in order.
class FakeEndpoint {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool silent = false; // never answers
    };

    FakeEndpoint()
    {
        // Listening without a port number lets the system pick a free one. The fixture reads it
        // through port() and writes it into the fake browser's command line.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QHash<QString, Answer> answers;
    QStringList log;

private:
    void serve(QTcpSocket* socket)
    {
        // readyRead can fire several times for one request. The answer waits for a complete first
        // line, and the property keeps a later burst, such as the headers, from being answered a
        // second time.
        if (!socket->canReadLine() || socket->property("served").toBool())
            return;
        socket->setProperty("served", true);
        // A request line such as "GET /json/version HTTP/1.1" splits into three parts, of which
        // the second is the path. For a line without a space, value(1) gives an empty path instead
        // of reading past the end.
        const QList<QByteArray> request = socket->readLine().split(' ');
        const QString path = QString::fromUtf8(request.value(1));
        log << QStringLiteral("in ") + path;
        const Answer answer = answers.value(path, Answer { 404, "Unknown path" });
        if (answer.silent)
            return;
        // The answer is copied into the timer, so a test may change `answers` in the meantime.
        // With the socket as context, nothing is sent if the socket is deleted before the delay
        // ends.
        QTimer::singleShot(answer.delayMs, socket, [this, socket, path, answer] {
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status)
                + " X\r\nContent-Type: text/plain\r\n" + "Content-Length: "
                + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
            log << QStringLiteral("out ") + path;
            // The bytes just written still go out, as disconnectFromHost() waits for pending data
            // before it closes.
            socket->disconnectFromHost();
        });
    }

    // The last member is destroyed first and takes its child sockets along. Their callbacks use
    // `answers` and `log`, which must still exist until then.
    QTcpServer server_;
};

class ChromeTabServiceFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process appears only after the service has been built, and a later test swaps it, so
        // the service has to look processes up at the time of a call.
        proc.add(4242, QStringLiteral("/usr/lib/chromium/chromium"),
            { QStringLiteral("/usr/lib/chromium/chromium"),
                QStringLiteral("--remote-debugging-port=%1").arg(endpoint.port()) });
    }

    FakeEndpoint endpoint;
    FakeProcesses proc;
    // Must stay below `proc`, as members are built in the order declared and this one needs its
    // folder.
    ChromeTabService service { BrowserLocator(proc.root()) };
};

TEST_F(ChromeTabServiceFake, AnIdOutsideTheFamilyIsNotRunningAndNothingIsAsked)
{
    // The fake browser is running all the while, so only the id can be the reason for these
    // errors. Ids must match exactly: a capital letter or an added ".canary" puts one outside the
    // family.
    for (const char* id : { "firefox", "chromium\"; do shell script \"touch /tmp/x", "../chromium", "",
             "Chromium", "com.google.Chrome.canary" }) {
        const QString appId = QString::fromUtf8(id);
        EXPECT_EQ(tabFailure(service.windows(appId)).kind(), TabError::Kind::notRunning) << id;
        const TabError switched = tabFailure(service.switchTab(appId, 1, 1, QStringLiteral("ABC")));
        EXPECT_EQ(switched.kind(), TabError::Kind::notRunning) << id;
        EXPECT_EQ(switched.description(), QStringLiteral("The browser isn't running."));
    }
    EXPECT_EQ(tabFailure(service.windows(QStringLiteral("google-chrome"))).description(),
        QStringLiteral("Chrome isn't running."));
    EXPECT_TRUE(endpoint.log.isEmpty()) << endpoint.log.join(QLatin1Char(',')).toStdString();
}

TEST_F(ChromeTabServiceFake, TargetIdsAreCheckedBeforeTheyGoIntoAnAddress)
{
    endpoint.answers[QStringLiteral("/json/activate/AB12_cd-EF")] = { 200, "Target activated" };
    endpoint.answers[QStringLiteral("/json/activate/CCCC")] = { 404, "No such target id: CCCC" };
    const QString chromium = QStringLiteral("chromium");

    // The id is appended to /json/activate/, so "../version" would lead to /json/version and
    // "A?x=1" would add a query. They are refused before a request is made, which the empty log
    // below confirms.
    for (const char* bad : { "../version", "AB/../../json/new", "a b", "A?x=1", "A#f", "A%2F", "\xc3\xa9" }) {
        const TabError error = tabFailure(service.switchTab(chromium, 1, 1, QString::fromUtf8(bad)));
        EXPECT_EQ(error.kind(), TabError::Kind::failed) << bad;
        EXPECT_EQ(error.description(), QStringLiteral("Couldn't find that tab. Press refresh.")) << bad;
    }
    EXPECT_TRUE(endpoint.log.isEmpty()) << endpoint.log.join(QLatin1Char(',')).toStdString();

    EXPECT_EQ(test::awaitError(service.switchTab(chromium, 1, 1, QStringLiteral("AB12_cd-EF"))), "");
    EXPECT_EQ(tabFailure(service.switchTab(chromium, 1, 1, QStringLiteral("CCCC"))).description(),
        QStringLiteral("No such target id: CCCC"));
    // Without a target id the last listing is asked, and there was none.
    EXPECT_EQ(tabFailure(service.switchTab(chromium, 1, 1, QString())).description(),
        QStringLiteral("Couldn't find that tab. Press refresh."));
    EXPECT_EQ(endpoint.log,
        QStringList(
            { QStringLiteral("in /json/activate/AB12_cd-EF"), QStringLiteral("out /json/activate/AB12_cd-EF"),
                QStringLiteral("in /json/activate/CCCC"), QStringLiteral("out /json/activate/CCCC") }));
}

TEST_F(ChromeTabServiceFake, OnlyAControlAddressOnThisMachineAndPortIsUsed)
{
    const QByteArray port = QByteArray::number(endpoint.port());
    // Each entry but the last spoils a usable address in one point: host, port, page instead of
    // browser, dot segments, scheme or query. The last is empty.
    const QByteArray elsewhere[] = {
        "ws://192.0.2.1:" + port + "/devtools/browser/abc",
        "ws://127.0.0.1:" + QByteArray::number(endpoint.port() + 1) + "/devtools/browser/abc",
        "ws://localhost:" + port + "/devtools/page/abc",
        "ws://127.0.0.1:" + port + "/devtools/browser/abc/../../x",
        "wss://127.0.0.1:" + port + "/devtools/browser/abc",
        "ws://127.0.0.1:" + port + "/devtools/browser/abc?x=1",
        "",
    };
    // A good listing is on offer, so a control address taken by mistake would show up as a request
    // for /json/list, and the check of the log at the end would catch it.
    endpoint.answers[QStringLiteral("/json/list")]
        = { 200, R"([{"id":"AAAA","type":"page","title":"T","url":"https://x/"}])" };
    for (const QByteArray& url : elsewhere) {
        endpoint.answers[QStringLiteral("/json/version")]
            = { 200, R"({"webSocketDebuggerUrl":")" + url + R"("})" };
        const TabError error = tabFailure(service.windows(QStringLiteral("chromium")));
        EXPECT_EQ(error.kind(), TabError::Kind::failed) << url.constData();
        EXPECT_EQ(error.description(), QStringLiteral("Unknown error")) << url.constData();
    }
    for (const QString& entry : endpoint.log)
        EXPECT_TRUE(entry.endsWith(QLatin1String("/json/version"))) << entry.toStdString();
}

TEST_F(ChromeTabServiceFake, PagesThatCannotBeNamedSafelyAreLeftOut)
{
    endpoint.answers[QStringLiteral("/json/version")] = { 200,
        R"({"webSocketDebuggerUrl":"ws://127.0.0.1:)" + QByteArray::number(endpoint.port())
            + R"(/devtools/browser/b1"})" };
    // One reason each: an id that does not fit, an empty id, a type other than page, and no id
    // field at all. The third has a well-formed id, so its type alone rules it out.
    endpoint.answers[QStringLiteral("/json/list")] = { 200,
        R"([{"id":"../../json/new?x","type":"page","title":"A","url":"u"},
            {"id":"","type":"page","title":"B","url":"u"},
            {"id":"CCCC","type":"browser_ui","title":"Omnibox Popup","url":"chrome://omnibox-popup.top-chrome/"},
            {"type":"page","title":"D","url":"u"}])" };
    const auto windows = test::await(service.windows(QStringLiteral("chromium")));
    EXPECT_TRUE(windows.empty());
    // With no page left, the control connection is not even opened.
    EXPECT_EQ(endpoint.log,
        QStringList({ QStringLiteral("in /json/version"), QStringLiteral("out /json/version"),
            QStringLiteral("in /json/list"), QStringLiteral("out /json/list") }));

    endpoint.answers[QStringLiteral("/json/list")] = { 200, "<html>not a listing" };
    EXPECT_EQ(tabFailure(service.windows(QStringLiteral("chromium"))).description(),
        QStringLiteral("Unknown error"));
    // The body of a failed answer becomes the error text, while the unreadable listing above came
    // with status 200 and gives only "Unknown error".
    endpoint.answers[QStringLiteral("/json/list")]
        = { 500, "Host header is specified and is not an IP address or localhost." };
    EXPECT_EQ(tabFailure(service.windows(QStringLiteral("chromium"))).description(),
        QStringLiteral("Host header is specified and is not an IP address or localhost."));
}

TEST_F(ChromeTabServiceFake, ABrowserThatDoesNotAnswerRunsOutOfTime)
{
    // The connection is accepted and only the answer is missing, so this is a plain failure and
    // not the refused connection that means not authorized.
    endpoint.answers[QStringLiteral("/json/version")] = { 200, {}, 0, true };
    const TabError error = tabFailure(service.windows(QStringLiteral("chromium")));
    EXPECT_EQ(error.kind(), TabError::Kind::failed);
    EXPECT_EQ(error.description(), QStringLiteral("The browser didn't answer in time."));
}

TEST_F(ChromeTabServiceFake, ARefusedPortMeansNotAllowedWhileTheBrowserRuns)
{
    // Listening and then letting the server go out of scope yields a port number that was free a
    // moment ago and has no listener now, so connecting to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        closedPort = gone.serverPort();
    }
    proc.remove(4242);
    proc.add(4242, QStringLiteral("/usr/lib/chromium/chromium"),
        { QStringLiteral("/usr/lib/chromium/chromium"),
            QStringLiteral("--remote-debugging-port=%1").arg(closedPort) });
    const TabError listed = tabFailure(service.windows(QStringLiteral("chromium")));
    EXPECT_EQ(listed.kind(), TabError::Kind::notAuthorized);
    EXPECT_EQ(listed.description(), QStringLiteral("Bastovin isn't allowed to control the browser yet."));
    EXPECT_EQ(tabFailure(service.switchTab(QStringLiteral("chromium"), 1, 1, QStringLiteral("AAAA"))).kind(),
        TabError::Kind::notAuthorized);

    // Without any endpoint at all.
    proc.remove(4242);
    proc.add(4242, QStringLiteral("/usr/lib/chromium/chromium"),
        { QStringLiteral("/usr/lib/chromium/chromium"), QStringLiteral("--user-data-dir=/nowhere") });
    EXPECT_EQ(tabFailure(service.windows(QStringLiteral("chromium"))).kind(), TabError::Kind::notAuthorized);

    // With the process gone, the same call changes from not authorized to not running: the
    // presence of the process decides between the two.
    proc.remove(4242);
    EXPECT_EQ(tabFailure(service.windows(QStringLiteral("chromium"))).kind(), TabError::Kind::notRunning);
}

TEST_F(ChromeTabServiceFake, CallsRunOneAtATimeInTheOrderAsked)
{
    // The first answer takes longer than the second. If both calls ran at once, the log would read
    // in AAAA, in BBBB, out BBBB, out AAAA.
    endpoint.answers[QStringLiteral("/json/activate/AAAA")] = { 200, "Target activated", 300 };
    endpoint.answers[QStringLiteral("/json/activate/BBBB")] = { 200, "Target activated" };
    auto first = service.switchTab(QStringLiteral("chromium"), 1, 1, QStringLiteral("AAAA"));
    auto second = service.switchTab(QStringLiteral("chromium"), 1, 2, QStringLiteral("BBBB"));
    // Awaiting the second call first shows that the earlier one goes ahead without anyone waiting
    // for it; otherwise this line could not succeed.
    EXPECT_EQ(test::awaitError(std::move(second)), "");
    EXPECT_EQ(test::awaitError(std::move(first)), "");
    EXPECT_EQ(endpoint.log,
        QStringList({ QStringLiteral("in /json/activate/AAAA"), QStringLiteral("out /json/activate/AAAA"),
            QStringLiteral("in /json/activate/BBBB"), QStringLiteral("out /json/activate/BBBB") }));
}

} // namespace
} // namespace bastovin::browser

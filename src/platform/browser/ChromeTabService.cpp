#include "platform/browser/ChromeTabService.h"

#include "platform/NamedThreadPool.h"
#include "platform/browser/DevToolsClient.h"
#include "platform/browser/TabOrder.h"
#include "platform/browser/TabRecords.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <deque>
#include <map>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace bastovin::browser {

Q_LOGGING_CATEGORY(lcBrowserTabs, "bastovin.browser")

namespace {

// What a job hands back to the task that waits for it.
struct JobOutcome {
    QString text;
    std::optional<TabError> error;
};

// The one queue every browser call of the program runs on.
QThreadPool& tabQueue()
{
    static NamedThreadPool pool(QStringLiteral("browser-tabs"), 1);
    return pool;
}

// Where each browser run's tabs were placed. Only jobs on the queue touch it, one at a time.
class TabOrderBook {
public:
    TabOrder& forRun(const QString& run)
    {
        auto found = orders_.find(run);
        if (found == orders_.end()) {
            // A handful of browser runs is all a session meets; the oldest goes first.
            if (runs_.size() >= 8) {
                orders_.erase(runs_.front());
                runs_.pop_front();
            }
            runs_.push_back(run);
            found = orders_.emplace(run, TabOrder()).first;
        }
        return found->second;
    }

private:
    std::map<QString, TabOrder> orders_;
    std::deque<QString> runs_;
};

TabOrderBook& tabOrders()
{
    static TabOrderBook book;
    return book;
}

QString runKey(const LocatedBrowser& browser)
{
    return QString::number(browser.process.pid) + QLatin1Char(':') + QString::number(*browser.port);
}

// The browser's own error text, fit to show: no control characters, not endless.
QString answerText(const QByteArray& body)
{
    return withoutControlCharacters(QString::fromUtf8(body)).trimmed().left(300);
}

QByteArray expectOk(const DevToolsClient::Reply& reply)
{
    if (reply.status != 200)
        throw DevToolsFailure(DevToolsFailure::Kind::answered, answerText(reply.body));
    return reply.body;
}

// Turns a failed exchange into what the user is told. A connection the browser refuses or
// drops means it has quit, or it runs but does not let us in.
TabError tabError(const DevToolsFailure& failure, const BrowserLocator& locator,
    const LocatedBrowser& browser, BrowserNaming naming)
{
    using Kind = DevToolsFailure::Kind;
    static const char* const kinds[]
        = { "refused", "dropped", "timed out", "rejected", "answered with an error" };
    qCInfo(lcBrowserTabs) << "browser on port" << *browser.port << kinds[int(failure.kind())];
    switch (failure.kind()) {
    case Kind::timedOut:
        return TabError::failed(browserText(BrowserText::TimedOut));
    case Kind::answered:
        return TabError::failed(
            failure.message().isEmpty() ? browserText(BrowserText::UnknownError) : failure.message());
    case Kind::refused:
    case Kind::rejected:
        return locator.isRunning(browser.process) ? TabError::notAuthorized(naming)
                                                  : TabError::notRunning(naming);
    case Kind::dropped:
        break;
    }
    return locator.isRunning(browser.process) ? TabError::failed(browserText(BrowserText::UnknownError))
                                              : TabError::notRunning(naming);
}

// The browser of the family to talk to, with its endpoint.
LocatedBrowser locateReachable(const BrowserLocator& locator, const QString& applicationId)
{
    const BrowserNaming naming = browserNaming(applicationId);
    const BrowserFamily* family = browserFamily(applicationId);
    if (!family)
        throw TabError::notRunning(naming);
    std::optional<LocatedBrowser> browser = locator.locate(*family);
    if (!browser)
        throw TabError::notRunning(naming);
    if (!browser->port)
        throw TabError::notAuthorized(naming);
    return std::move(*browser);
}

// The path of the browser's control connection, from /json/version. Only an address on this
// machine, at the port we asked, is believed.
QString browserSocketPath(const QByteArray& version, quint16 port)
{
    static const QRegularExpression path(
        QRegularExpression::anchoredPattern(QStringLiteral("/devtools/browser/[A-Za-z0-9_-]{1,128}")));
    const QUrl url(
        QJsonDocument::fromJson(version).object().value(QStringLiteral("webSocketDebuggerUrl")).toString());
    const bool local = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    if (url.scheme() != QLatin1String("ws") || !local || url.port() != port
        || !path.match(url.path()).hasMatch() || url.hasQuery() || url.hasFragment())
        throw DevToolsFailure(DevToolsFailure::Kind::answered, QString());
    return url.path();
}

std::vector<PageInWindow> pagesOf(const QByteArray& listing)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(listing, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw DevToolsFailure(DevToolsFailure::Kind::answered, QString());
    std::vector<PageInWindow> pages;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject target = entry.toObject();
        const QString id = target.value(QStringLiteral("id")).toString();
        // Only tabs; the browser's own UI (the omnibox popup) is listed too. A tab whose id we
        // could not safely name again is of no use.
        if (target.value(QStringLiteral("type")).toString() != QLatin1String("page") || !isValidTargetId(id))
            continue;
        pages.push_back({ id, target.value(QStringLiteral("title")).toString(),
            target.value(QStringLiteral("url")).toString(), 0, {} });
    }
    return pages;
}

QString listTabs(const BrowserLocator& locator, const QString& applicationId)
{
    const LocatedBrowser browser = locateReachable(locator, applicationId);
    try {
        DevToolsClient client(*browser.port, QDeadlineTimer(ChromeTabService::kCallMs));
        const QString socketPath
            = browserSocketPath(expectOk(client.get(QStringLiteral("/json/version"))), *browser.port);
        std::vector<PageInWindow> pages = pagesOf(expectOk(client.get(QStringLiteral("/json/list"))));

        std::vector<QJsonObject> questions;
        for (const PageInWindow& page : pages)
            questions.push_back({ { QStringLiteral("targetId"), page.targetId } });
        std::vector<std::optional<QJsonObject>> answers;
        if (!pages.empty()) {
            client.openBrowserSocket(socketPath);
            answers = client.send(QStringLiteral("Browser.getWindowForTarget"), questions);
        }

        std::vector<PageInWindow> placed;
        for (size_t i = 0; i < pages.size(); ++i) {
            // No answer: the tab closed meanwhile.
            if (!answers[i] || !answers[i]->value(QStringLiteral("windowId")).isDouble())
                continue;
            PageInWindow page = std::move(pages[i]);
            page.windowId = answers[i]->value(QStringLiteral("windowId")).toInteger();
            const QJsonObject bounds = answers[i]->value(QStringLiteral("bounds")).toObject();
            page.bounds = QRect(bounds.value(QStringLiteral("left")).toInt(),
                bounds.value(QStringLiteral("top")).toInt(), bounds.value(QStringLiteral("width")).toInt(),
                bounds.value(QStringLiteral("height")).toInt());
            placed.push_back(std::move(page));
        }
        return buildTabRecords(tabOrders().forRun(runKey(browser)).arrange(placed));
    } catch (const DevToolsFailure& failure) {
        throw tabError(failure, locator, browser, browserNaming(applicationId));
    }
}

void activateTab(const BrowserLocator& locator, const QString& applicationId, qint64 windowId,
    qint64 tabIndex, QString targetId)
{
    const LocatedBrowser browser = locateReachable(locator, applicationId);
    if (targetId.isEmpty())
        targetId = tabOrders().forRun(runKey(browser)).targetAt(windowId, tabIndex);
    if (targetId.isEmpty())
        throw TabError::failed(browserText(BrowserText::TabNotFound));
    if (!isValidTargetId(targetId))
        throw TabError::failed(browserText(BrowserText::ScriptNotBuilt));
    try {
        DevToolsClient client(*browser.port, QDeadlineTimer(ChromeTabService::kCallMs));
        expectOk(client.get(
            QStringLiteral("/json/activate/") + QString::fromLatin1(QUrl::toPercentEncoding(targetId))));
    } catch (const DevToolsFailure& failure) {
        throw tabError(failure, locator, browser, browserNaming(applicationId));
    }
}

// Posts a job to the queue. Kept out of the coroutines: this compiler does not keep a
// lambda's captures safely when the lambda is made inside one.
template <typename Job> QFuture<JobOutcome> post(Job job)
{
    return QtConcurrent::run(&tabQueue(), [job = std::move(job)]() -> JobOutcome {
        try {
            return { job(), std::nullopt };
        } catch (const TabError& error) {
            return { QString(), error };
        } catch (const std::exception& error) {
            qCWarning(lcBrowserTabs) << "browser call failed:" << error.what();
            return { QString(), TabError::failed(browserText(BrowserText::UnknownError)) };
        }
    });
}

QFuture<JobOutcome> postListing(std::shared_ptr<const BrowserLocator> locator, QString applicationId)
{
    return post([locator = std::move(locator), applicationId = std::move(applicationId)] {
        return listTabs(*locator, applicationId);
    });
}

QFuture<JobOutcome> postSwitch(std::shared_ptr<const BrowserLocator> locator, QString applicationId,
    qint64 windowId, qint64 tabIndex, QString targetId)
{
    return post([locator = std::move(locator), applicationId = std::move(applicationId), windowId, tabIndex,
                    targetId = std::move(targetId)] {
        activateTab(*locator, applicationId, windowId, tabIndex, targetId);
        return QString();
    });
}

// The X server's stacking order; a round trip per window, so never on the main thread.
QHash<quint32, int> readWindowOrder()
{
    QHash<quint32, int> order;
    try {
        x11::Connection c;
        const std::vector<x11::ClientWindow> stack = x11::listClientWindows(c);
        int position = 0;
        // The list runs bottom to top.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->onScreen)
                order.insert(it->id, position++);
    } catch (const std::exception& error) {
        qCInfo(lcBrowserTabs) << "no window order:" << error.what();
        return {};
    }
    return order;
}

} // namespace

ChromeTabService::ChromeTabService(BrowserLocator locator)
    : locator_(std::make_shared<const BrowserLocator>(std::move(locator)))
{
}

QCoro::Task<std::vector<ChromeWindow>> ChromeTabService::windows(QString applicationId)
{
    const JobOutcome outcome = co_await postListing(locator_, std::move(applicationId));
    if (outcome.error)
        throw *outcome.error;
    co_return parseTabRecords(outcome.text);
}

QCoro::Task<> ChromeTabService::switchTab(
    QString applicationId, qint64 windowId, qint64 tabIndex, QString targetId)
{
    const JobOutcome outcome
        = co_await postSwitch(locator_, std::move(applicationId), windowId, tabIndex, std::move(targetId));
    if (outcome.error)
        throw *outcome.error;
}

QCoro::Task<QHash<quint32, int>> ChromeTabService::windowOrder()
{
    auto reading = QtConcurrent::run(&readWindowOrder);
    co_return co_await reading;
}

std::vector<ChromeWindow> ChromeTabService::parse(const QString& output)
{
    return parseTabRecords(output);
}

} // namespace bastovin::browser

#include "common/ChromiumFixture.h"

#include "common/Fixtures.h"
#include "platform/x11/Connection.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace bastovin::test {
namespace {

// Starting a browser on a loaded machine takes a while.
constexpr int kStartMs = 60000;

QByteArray httpGet(quint16 port, const QString& path)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

QString htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

ChromiumFixture::ChromiumFixture(const QStringList& urls, bool debuggingPort)
    : process_(std::make_unique<QProcess>())
{
    // The tab service talks to the browser over web sockets from pool threads, and the first
    // web socket sets up OpenSSL. OpenSSL keeps per-thread state that it frees only for threads
    // ending before its own clean-up at exit, which Qt's pool threads do not: set up here, on
    // the main thread, the state is the main thread's, and OpenSSL frees it.
    QSslConfiguration::defaultConfiguration();
    QStringList arguments = commonArguments();
    if (debuggingPort)
        arguments << QStringLiteral("--remote-debugging-port=0");
    arguments << urls;
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(QStringLiteral("/usr/bin/chromium"), arguments);
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "could not start chromium";
        return;
    }
    pid_ = process_->processId();

    if (debuggingPort) {
        const QString portFile = profile_.path() + QStringLiteral("/DevToolsActivePort");
        const bool listening = waitUntil(
            [&] {
                QFile file(portFile);
                if (file.open(QIODevice::ReadOnly))
                    port_ = quint16(file.readLine().trimmed().toUInt());
                return port_ != 0 || !running();
            },
            kStartMs);
        if (!listening || port_ == 0)
            ADD_FAILURE() << "chromium did not open its debugging port";
        else if (!waitForPages(urls.size()))
            ADD_FAILURE() << "chromium did not list its tabs";
    }
    if (!waitForWindows(1))
        ADD_FAILURE() << "chromium did not show its window";
}

ChromiumFixture::~ChromiumFixture()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->terminate();
    if (!process_->waitForFinished(15000))
        kill();
}

QStringList ChromiumFixture::commonArguments() const
{
    QStringList arguments { QStringLiteral("--user-data-dir=") + profile_.path(),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-gpu"), QStringLiteral("--password-store=basic") };
    // As root the browser needs --no-sandbox, and would then show a warning bar between its
    // toolbar and the page, which a measure of the toolbar would take for part of it;
    // --test-type keeps that bar away.
    if (geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox") << QStringLiteral("--test-type");
    return arguments;
}

QString TestPages::page(const QString& title, const QColor& colour)
{
    const QString path = folder_.path() + QStringLiteral("/page%1.html").arg(++count_);
    const bool plain = std::none_of(
        title.begin(), title.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">");
    if (plain)
        html += QStringLiteral("<title>") + htmlEscaped(title) + QStringLiteral("</title>");
    else
        html += QStringLiteral("<script>document.title = %1;</script>")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray { title }).toJson(QJsonDocument::Compact))
                             .mid(1)
                             .chopped(1));
    html += QStringLiteral("</head><body style=\"margin:0;background:%1\"></body></html>").arg(colour.name());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0)
        ADD_FAILURE() << "could not write " << path.toStdString();
    return QUrl::fromLocalFile(path).toString();
}

void ChromiumFixture::openWindow(const QStringList& urls)
{
    const size_t shown = windows().size();
    const qsizetype listed = pages().size();
    QProcess opener;
    opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.start(
        QStringLiteral("/usr/bin/chromium"), commonArguments() << QStringLiteral("--new-window") << urls);
    if (!opener.waitForFinished(kStartMs))
        ADD_FAILURE() << "chromium did not hand the new window to the running browser";
    if (port_ != 0 && !waitForPages(listed + urls.size()))
        ADD_FAILURE() << "chromium did not list the new window's tabs";
    if (!waitForWindows(shown + 1))
        ADD_FAILURE() << "chromium did not show the new window";
}

QJsonArray ChromiumFixture::pages() const
{
    if (port_ == 0)
        return {};
    QJsonArray pages;
    for (const QJsonValue& entry :
        QJsonDocument::fromJson(httpGet(port_, QStringLiteral("/json/list"))).array())
        if (entry.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
            pages.append(entry);
    return pages;
}

bool ChromiumFixture::waitForPages(qsizetype count) const
{
    // Listed and loaded: a page that is still loading shows no title, its address or its file's
    // name (a page whose script sets its title shows the name until the script has run).
    return waitUntil(
        [&] {
            const QJsonArray listed = pages();
            return listed.size() >= count
                && std::all_of(listed.begin(), listed.end(), [](const QJsonValue& p) {
                       const QString title = p.toObject().value(QStringLiteral("title")).toString();
                       const QUrl url(p.toObject().value(QStringLiteral("url")).toString());
                       return !title.isEmpty() && !title.startsWith(QLatin1String("file:"))
                           && title != url.fileName();
                   });
        },
        kStartMs);
}

std::vector<x11::ClientWindow> ChromiumFixture::windows() const
{
    x11::Connection c;
    std::vector<x11::ClientWindow> shown;
    for (x11::ClientWindow& w : x11::listClientWindows(c))
        if (w.pid == pid_ && w.onScreen && w.normalLayer && w.geometry.width() > 100)
            shown.push_back(std::move(w));
    return shown;
}

bool ChromiumFixture::waitForWindows(size_t count) const
{
    return waitUntil([&] { return windows().size() >= count; }, kStartMs);
}

browser::BrowserLocator ChromiumFixture::locator() const
{
    browser::BrowserLocator seeing;
    seeing.setProcessFilter([pid = pid_](qint64 p) { return p == pid; });
    return seeing;
}

void ChromiumFixture::kill()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->kill();
    process_->waitForFinished(15000);
}

} // namespace bastovin::test

/*
 * Talks to a browser on the loopback address by plain HTTP GET or by commands over one WebSocket,
 * turning Qt's signals into blocking calls. Each call runs a local event loop whose handlers
 * record what happened and end the loop; the outcome is then judged from those records and becomes
 * a return value or a DevToolsFailure. The deadline given at construction is shared by all calls,
 * so time spent in one is gone for the next. get() stands alone, while send() needs a socket
 * opened earlier by openBrowserSocket().
 */
#include "platform/browser/DevToolsClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>

namespace bastovin::browser {
namespace {

// A listing of a few hundred tabs is well under a megabyte; a peer sending more is not a
// browser worth listening to.
constexpr qint64 kMaxAnswer = 16 << 20;

int remainingMs(const QDeadlineTimer& deadline)
{
    // An expired deadline gives 0, so a timer started with it fires as soon as the loop runs. The
    // upper bound keeps the 64-bit count within int. With 2400 ms left a connection may take 1000
    // ms, with 400 ms left only 400.
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, 60000));
}

[[noreturn]] void fail(DevToolsFailure::Kind kind, const QString& message = {})
{
    throw DevToolsFailure(kind, message);
}

} // namespace

DevToolsClient::DevToolsClient(quint16 port, QDeadlineTimer deadline)
    : port_(port)
    , deadline_(deadline)
{
}

DevToolsClient::~DevToolsClient()
{
    // The socket goes first, so that objects its destruction passes to deleteLater are still
    // caught by the sweep below.
    socket_.reset();
    // What Qt's network objects handed to deleteLater on this thread, which runs no event loop
    // of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DevToolsClient::Reply DevToolsClient::get(const QString& path)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    // A redirect is not followed but comes back as a reply with its 3xx status, so the request
    // stays on 127.0.0.1.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    const QUrl url = QUrl::fromEncoded(
        QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(port_) + path.toLatin1(),
        QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    bool timedOut = false;
    bool tooBig = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    // The flag is set before abort(), because abort() makes the reply finish, which ends the loop.
    auto giveUp = [&] {
        timedOut = true;
        reply->abort();
    };
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, giveUp);
    QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, giveUp);
    // Once the request is sent the connection stands, so the shorter connect limit is lifted and
    // only the overall deadline still runs, body included.
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > kMaxAnswer) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(std::min(kConnectMs, remainingMs(deadline_)));
    deadlineTimer.start(remainingMs(deadline_));
    // A reply that has already finished would not signal again, and the loop would then wait for a
    // timer.
    if (!reply->isFinished())
        loop.exec();

    // The two flags come before the status: a reply aborted halfway through its body may already
    // carry a valid status, and its partial body must not be returned as an answer.
    if (timedOut)
        fail(DevToolsFailure::Kind::timedOut);
    if (tooBig)
        fail(DevToolsFailure::Kind::answered);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, and the network error tells why. A 404 has a
    // status, so it skips this switch and is returned although Qt also reports it as an error.
    if (!status.isValid()) {
        switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            fail(DevToolsFailure::Kind::refused);
        case QNetworkReply::RemoteHostClosedError:
            fail(DevToolsFailure::Kind::dropped);
        default:
            fail(DevToolsFailure::Kind::answered);
        }
    }
    return { status.toInt(), reply->readAll() };
}

void DevToolsClient::openBrowserSocket(const QString& path)
{
    // No Origin header: the browser accepts a control connection without one.
    socket_ = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::VersionLatest);
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->setMaxAllowedIncomingMessageSize(quint64(kMaxAnswer));
    const QUrl url = QUrl::fromEncoded(
        QByteArrayLiteral("ws://127.0.0.1:") + QByteArray::number(port_) + path.toLatin1(), QUrl::StrictMode);

    QEventLoop loop;
    bool ended = false;
    bool connected = false;
    bool timedOut = false;
    std::optional<QAbstractSocket::SocketError> error;
    auto end = [&] {
        ended = true;
        loop.quit();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        end();
    });
    QObject::connect(socket_.get(), &QWebSocket::connected, &loop, [&] {
        connected = true;
        end();
    });
    QObject::connect(socket_.get(), &QWebSocket::disconnected, &loop, end);
    QObject::connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop,
        [&](QAbstractSocket::SocketError e) {
            error = e;
            end();
        });
    timer.start(std::min(kConnectMs, remainingMs(deadline_)));
    socket_->open(url);
    // Quitting a loop that isn't running yet has no effect, so an end signalled from within open()
    // is remembered in the flag and the loop is not entered.
    if (!ended)
        loop.exec();
    // The handlers refer to locals of this call, while the socket lives on. Cutting them here also
    // keeps the abort() below from changing the recorded outcome.
    QObject::disconnect(socket_.get(), nullptr, &loop, nullptr);

    if (connected)
        return;
    socket_->abort();
    if (timedOut)
        fail(DevToolsFailure::Kind::timedOut);
    // A refused port and a refused upgrade (the browser turning the connection down) look
    // alike here; both mean the browser does not let us in.
    if (error == QAbstractSocket::ConnectionRefusedError)
        fail(DevToolsFailure::Kind::rejected);
    fail(DevToolsFailure::Kind::dropped);
}

std::vector<std::optional<QJsonObject>> DevToolsClient::send(
    const QString& method, const std::vector<QJsonObject>& params)
{
    std::vector<std::optional<QJsonObject>> results(params.size());
    if (params.empty())
        return results;
    // An empty parameter list has returned by now, so it needs no socket; real commands before
    // openBrowserSocket() end here.
    if (!socket_)
        fail(DevToolsFailure::Kind::dropped);

    QEventLoop loop;
    std::vector<bool> done(params.size(), false);
    size_t open = params.size();
    bool timedOut = false;
    // A connection lost between two calls sent its signal when no handler was attached, so the
    // state has to be asked for.
    bool lost = socket_->state() != QAbstractSocket::ConnectedState;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    auto broken = [&] {
        lost = true;
        loop.quit();
    };
    // Answers carry the id of their command; ids go on counting across calls, so a late answer
    // to an earlier call is never taken for one of these.
    const qint64 first = nextId_;
    // The whole range of ids is claimed before anything is sent. Three commands starting at 1 take
    // 1 to 3 and leave 4 for the next call.
    nextId_ += qint64(params.size());
    QObject::connect(socket_.get(), &QWebSocket::disconnected, &loop, broken);
    QObject::connect(
        socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop, broken);
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, &loop, [&](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Subtracting the first id gives the index into params, whatever order the answers come
        // in. With first = 4, id 5 is index 1, a late id 3 gives -1 and is dropped, and so is an
        // event, whose missing id reads as -1. The done check keeps a repeated answer from being
        // counted twice.
        const qint64 id = message.value(QStringLiteral("id")).toInteger(-1) - first;
        if (id < 0 || id >= qint64(params.size()) || done[size_t(id)])
            return; // an event, or an answer to nothing we asked
        done[size_t(id)] = true;
        // An error answer has no result object. It still counts as answered, but its place stays
        // empty and the other commands are unaffected.
        if (message.value(QStringLiteral("result")).isObject())
            results[size_t(id)] = message.value(QStringLiteral("result")).toObject();
        if (--open == 0)
            loop.quit();
    });

    for (size_t i = 0; i < params.size(); ++i) {
        const QJsonObject command { { QStringLiteral("id"), first + qint64(i) },
            { QStringLiteral("method"), method }, { QStringLiteral("params"), params[i] } };
        socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    }
    timer.start(remainingMs(deadline_));
    // As with opening, a loss noticed before the loop runs can't quit it, so the flag decides.
    if (!lost)
        loop.exec();
    QObject::disconnect(socket_.get(), nullptr, &loop, nullptr);

    // A full set of answers wins, even if the timer fired or the connection broke just after the
    // last one. Otherwise partial results are discarded.
    if (open == 0)
        return results;
    if (timedOut)
        fail(DevToolsFailure::Kind::timedOut);
    if (lost)
        fail(DevToolsFailure::Kind::dropped);
    return results;
}

} // namespace bastovin::browser

#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWebSocket;

namespace bastovin::browser {

// Why a request to the debugging endpoint got no usable answer.
class DevToolsFailure : public std::exception {
public:
    enum class Kind {
        refused, // nothing listens on the port
        dropped, // the connection broke off before the answer was complete
        timedOut, // no connection within a second, or no answer before the call's deadline
        rejected, // the browser refused the control connection
        answered, // an answer, but an error or not what a browser sends
    };

    DevToolsFailure(Kind kind, QString message)
        : kind_(kind)
        , message_(std::move(message))
        , what_(message_.toStdString())
    {
    }

    Kind kind() const { return kind_; }
    // For `answered`: the browser's own text, or empty when it gave none.
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QString message_;
    std::string what_;
};

// Talks to one browser's debugging endpoint on 127.0.0.1, blocking the calling thread (the
// browser-tab queue, never the main thread) with a local event loop. Every connection must be
// made within a second and every wait ends at the call's deadline. No proxy is ever used, and
// nothing of what the browser answers is logged. Throws DevToolsFailure.
class DevToolsClient {
public:
    DevToolsClient(quint16 port, QDeadlineTimer deadline);
    ~DevToolsClient();

    DevToolsClient(const DevToolsClient&) = delete;
    DevToolsClient& operator=(const DevToolsClient&) = delete;

    struct Reply {
        int status = 0;
        QByteArray body;
    };
    // GET of `path` (already percent-encoded). Any HTTP status comes back as a reply.
    Reply get(const QString& path);

    // Opens the browser's control connection at `path` ("/devtools/browser/<id>").
    void openBrowserSocket(const QString& path);

    // Sends one command per parameter object at once and waits for every answer: the result
    // object of each, or nothing where the browser answered with an error.
    std::vector<std::optional<QJsonObject>> send(
        const QString& method, const std::vector<QJsonObject>& params);

    static constexpr int kConnectMs = 1000;

private:
    quint16 port_;
    QDeadlineTimer deadline_;
    std::unique_ptr<QWebSocket> socket_;
    qint64 nextId_ = 1;
};

} // namespace bastovin::browser

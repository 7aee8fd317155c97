#include "platform/desktop/DesktopPicture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <chrono>
#include <qcoro/qcoroprocess.h>

namespace bastovin {

using namespace std::chrono_literals;

namespace {

// Kept out of the coroutine: this compiler cannot build string literals' data inside one.
QString settingsProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("gsettings"));
}

QStringList pictureQuery()
{
    return { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri") };
}

// The answer is a quoted URI: 'file:///usr/share/backgrounds/…'; the file it names, if any.
std::optional<QString> pictureFromAnswer(const QByteArray& answer)
{
    QString text = QString::fromUtf8(answer).trimmed();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.sliced(1, text.size() - 2);
    const QUrl url(text);
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace

QCoro::Task<std::optional<QString>> desktopPicturePath()
{
    const QString gsettings = settingsProgram();
    if (gsettings.isEmpty())
        co_return std::nullopt;
    QProcess process;
    bool finished = co_await qCoro(process).start(gsettings, pictureQuery());
    if (finished)
        finished = co_await qCoro(process).waitForFinished(2000ms);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            co_await qCoro(process).waitForFinished(1000ms);
        }
        co_return std::nullopt;
    }
    co_return pictureFromAnswer(process.readAllStandardOutput());
}

} // namespace bastovin

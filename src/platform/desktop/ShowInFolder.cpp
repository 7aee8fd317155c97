/*
 * Asks a file manager over the session bus to show a file, and opens the containing folder if that
 * call does not succeed. The function is a coroutine that suspends during the bus call, then picks
 * its result from the reply or from the opener's answer.
 */
#include "platform/desktop/ShowInFolder.h"

#include "platform/desktop/BusCall.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>

namespace bastovin {

namespace {

Q_LOGGING_CATEGORY(lcShowInFolder, "bastovin.desktop.filemanager")

// A file manager started by the bus for this call may need a few seconds.
constexpr int kFileManagerTimeoutMs = 10000;

QDBusMessage showItemsCall(const QUrl& file)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QString::fromUtf8(file.toEncoded()) } << QString();
    return call;
}

bool openWithDesktop(const QUrl& folder)
{
    return QDesktopServices::openUrl(folder);
}

} // namespace

QCoro::Task<ShowInFolderResult> showInFolder(QString path, FolderOpener openFolder, QDBusConnection bus)
{
    const QFileInfo file(path);
    const QDBusMessage reply
        = co_await callBus(bus, showItemsCall(QUrl::fromLocalFile(file.absoluteFilePath())), kFileManagerTimeoutMs);
    // Anything but a normal method reply falls through to opening the folder.
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return ShowInFolderResult::shownInFileManager;
    qCInfo(lcShowInFolder) << "no file manager showed the file, opening its folder:" << reply.errorMessage();
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    const bool opened = openFolder ? openFolder(folder) : openWithDesktop(folder);
    co_return opened ? ShowInFolderResult::folderOpened : ShowInFolderResult::failed;
}

} // namespace bastovin

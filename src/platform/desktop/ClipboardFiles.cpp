/*
 * Offers one file to other programs in three clipboard formats at once, so each can take the one
 * it understands.
 */
#include "platform/desktop/ClipboardFiles.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace bastovin {

std::unique_ptr<QMimeData> fileClipboardData(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QUrl url = QUrl::fromLocalFile(absolute);
    auto data = std::make_unique<QMimeData>();
    data->setUrls({ url });
    // The first line names the operation, and the encoded URL follows on the second.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\n") + url.toEncoded());
    data->setText(absolute);
    return data;
}

void copyFileToClipboard(const QString& path)
{
    // The clipboard takes ownership of the data, hence release().
    QGuiApplication::clipboard()->setMimeData(fileClipboardData(path).release(), QClipboard::Clipboard);
}

} // namespace bastovin

#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

namespace bastovin {

enum class ShowInFolderResult {
    shownInFileManager, // the file manager opened the folder with the file selected
    folderOpened, // no file manager answered: the folder was opened the ordinary way
    failed, // neither worked
};

// Opens a folder the ordinary way; true when something took it.
using FolderOpener = std::function<bool(const QUrl& folder)>;

// Shows the file in its folder through the file manager's bus interface
// (org.freedesktop.FileManager1); when no file manager answers, opens the folder with
// `openFolder` (QDesktopServices::openUrl when none is given). Never blocks.
QCoro::Task<ShowInFolderResult> showInFolder(QString path, FolderOpener openFolder = {},
    QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace bastovin

/*
 * Hands links and programs to the desktop through Qt and shows help in a window, without waiting
 * for the user or a started program.
 */
#include "shell/DesktopUrlOpener.h"

#include "shell/ShellLog.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

namespace bastovin::shell {

void DesktopUrlOpener::openUrl(const QUrl& url)
{
    // Only the scheme is logged, so the rest of the address stays out of the log.
    if (!QDesktopServices::openUrl(url))
        qCInfo(shellLog) << "no handler opened" << url.scheme() << "link";
}

QString DesktopUrlOpener::findProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

bool DesktopUrlOpener::startProgram(const QString& path, const QStringList& arguments)
{
    return QProcess::startDetached(path, arguments);
}

void DesktopUrlOpener::showHelp(const QString& title, const QString& text)
{
    // Nothing here keeps the pointer: closing the box deletes it.
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setModal(false);
    box->show();
}

} // namespace bastovin::shell

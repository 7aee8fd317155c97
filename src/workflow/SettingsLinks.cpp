#include "workflow/SettingsLinks.h"

#include "platform/browser/BrowserTexts.h"
#include "workflow/WorkflowLog.h"
#include "workflow/WorkflowTexts.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

namespace bastovin {

namespace texts = workflow::texts;

const std::vector<SettingsLink>& settingsLinks()
{
    static const std::vector<SettingsLink> table {
        { settingslinks::screenCapture, {}, texts::screenHelpTitle, texts::screenHelpText },
        { settingslinks::inputMonitoring, {}, texts::inputHelpTitle, texts::inputHelpText },
        { settingslinks::microphone,
            {
                { QStringLiteral("pavucontrol"), {} },
                { QStringLiteral("gnome-control-center"), { QStringLiteral("sound") } },
                { QStringLiteral("systemsettings"), { QStringLiteral("kcm_pulseaudio") } },
            },
            texts::microphoneHelpTitle, texts::microphoneHelpText },
        // Access to a camera is a matter of the video group, which no settings panel changes.
        { settingslinks::camera, {}, texts::cameraHelpTitle, texts::cameraHelpText },
        { settingslinks::automation, {}, texts::browserHelpTitle,
            browser::browserText(browser::BrowserText::NotAuthorizedHelp) },
    };
    return table;
}

const SettingsLink* settingsLinkFor(const QString& key)
{
    for (const SettingsLink& link : settingsLinks())
        if (link.key == key)
            return &link;
    return nullptr;
}

void DesktopUrlOpener::openUrl(const QUrl& url)
{
    if (!QDesktopServices::openUrl(url))
        qCInfo(workflowLog) << "no handler opened" << url.scheme() << "link";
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
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setModal(false);
    box->show();
}

} // namespace bastovin

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace bastovin {

// The links to the privacy settings. The screens pass these strings as stable keys; on this
// system each one leads through the fixed table below to the desktop's own settings panel
// where there is one, or to a short help text in a dialog of ours. Nothing is ever run that
// the table does not name.
namespace settingslinks {
inline const QString screenCapture
    = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
inline const QString inputMonitoring
    = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent");
inline const QString microphone
    = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
inline const QString camera
    = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
inline const QString automation
    = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");
} // namespace settingslinks

// A desktop settings program and its fixed arguments.
struct SettingsPanel {
    QString program;
    QStringList arguments;
};

// Where one privacy link leads: the first panel whose program is installed, else the help.
struct SettingsLink {
    QString key; // one of settingslinks
    std::vector<SettingsPanel> panels;
    QString helpTitle;
    QString helpText;
};

// The table, in the order of settingslinks.
const std::vector<SettingsLink>& settingsLinks();
// The entry for a link; nullptr for anything that is not one of them.
const SettingsLink* settingsLinkFor(const QString& key);

// Opening things on the desktop, for the permission service: the program hands in the
// desktop's (shell/DesktopUrlOpener), tests one that records the calls.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Hands a URL to the desktop's handler for its scheme.
    virtual void openUrl(const QUrl& url) = 0;
    // The full path of an installed program found on the search path; empty when absent.
    virtual QString findProgram(const QString& name) = 0;
    // Starts an installed program on its own; false when it could not be started.
    virtual bool startProgram(const QString& path, const QStringList& arguments) = 0;
    // Shows a help text in a dialog of ours (its text can be selected and copied).
    virtual void showHelp(const QString& title, const QString& text) = 0;
};

} // namespace bastovin

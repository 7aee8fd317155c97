#pragma once

#include "platform/browser/BrowserTexts.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bastovin::browser {

// One member of the Chromium family as installed on Linux. The application id is only ever a
// key into the fixed table of these: nothing is built from it.
struct BrowserFamily {
    QString applicationId;
    // The browser's real executable as /proc/<pid>/exe names it (not a launcher script).
    QStringList executables;
    // The default profile folder: relative to the configuration folder (XDG_CONFIG_HOME or
    // ~/.config) unless `profileInHome`, then relative to the home folder (Flatpak).
    QString profileFolder;
    bool profileInHome = false;
    // The command that starts it, for the help text's command line.
    QStringList launcher;
    BrowserNaming naming = BrowserNaming::Generic;
};

// The family member with this id; nullptr for any other id.
const BrowserFamily* browserFamily(const QString& applicationId);

// Every member, in table order.
const std::vector<BrowserFamily>& browserFamilies();

// How texts name the browser with this application id.
BrowserNaming browserNaming(const QString& applicationId);

// The command line that starts this browser so the program can talk to it: the launcher with
// --remote-debugging-port=0 and a separate profile folder next to the default one (recent
// browsers refuse the port on the default profile). Words are quoted for a POSIX shell where
// needed. Empty for an id outside the table. The folders are this user's home and
// configuration folders unless given.
QString debuggingCommandLine(const QString& applicationId);
QString debuggingCommandLine(
    const QString& applicationId, const QString& homeFolder, const QString& configFolder);

} // namespace bastovin::browser

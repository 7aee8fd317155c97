/*
 * Holds a fixed table of Chromium-family browsers and answers lookups by application id, up to the
 * shell command line that starts one with a debugging port. The table is built on first use and
 * then shared unchanged, so a pointer from the lookup stays good while the program runs. An id
 * outside the table is a normal case: it gives nullptr, generic naming or an empty string.
 */
#include "platform/browser/BrowserFamily.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace bastovin::browser {
namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

std::vector<BrowserFamily> makeTable()
{
    // Two entries share this list, so one process can match both; a search through the whole table
    // settles on the earlier one.
    const QStringList chromiumExecutables { s("/usr/lib/chromium/chromium"),
        s("/usr/lib/chromium-browser/chromium-browser"), s("/usr/lib64/chromium-browser/chromium-browser"),
        s("/usr/lib64/chromium/chromium") };
    return {
        { s("chromium"), chromiumExecutables, s("chromium"), false, { s("chromium") },
            BrowserNaming::Generic },
        { s("chromium-browser"), chromiumExecutables, s("chromium"), false, { s("chromium-browser") },
            BrowserNaming::Generic },
        { s("org.chromium.Chromium"), { s("/app/chromium/chromium") },
            s(".var/app/org.chromium.Chromium/config/chromium"), true,
            { s("flatpak"), s("run"), s("org.chromium.Chromium") }, BrowserNaming::Generic },
        { s("google-chrome"), { s("/opt/google/chrome/chrome") }, s("google-chrome"), false,
            { s("google-chrome") }, BrowserNaming::Chrome },
        { s("google-chrome-beta"), { s("/opt/google/chrome-beta/chrome") }, s("google-chrome-beta"), false,
            { s("google-chrome-beta") }, BrowserNaming::Chrome },
        { s("google-chrome-unstable"), { s("/opt/google/chrome-unstable/chrome") },
            s("google-chrome-unstable"), false, { s("google-chrome-unstable") }, BrowserNaming::Chrome },
        { s("com.google.Chrome"), { s("/app/extra/chrome") },
            s(".var/app/com.google.Chrome/config/google-chrome"), true,
            { s("flatpak"), s("run"), s("com.google.Chrome") }, BrowserNaming::Chrome },
    };
}

// A word as a POSIX shell reads it back unchanged.
QString shellWord(const QString& word)
{
    // The pattern must cover the whole word and needs at least one character, so an empty word is
    // quoted too and comes out as a pair of quotes instead of vanishing.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_@%+=:,./-]+")));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each quote closes the quoted text, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

const std::vector<BrowserFamily>& browserFamilies()
{
    static const std::vector<BrowserFamily> table = makeTable();
    return table;
}

const BrowserFamily* browserFamily(const QString& applicationId)
{
    for (const BrowserFamily& family : browserFamilies())
        if (family.applicationId == applicationId)
            return &family;
    return nullptr;
}

BrowserNaming browserNaming(const QString& applicationId)
{
    const BrowserFamily* family = browserFamily(applicationId);
    return family ? family->naming : BrowserNaming::Generic;
}

QString debuggingCommandLine(const QString& applicationId)
{
    return debuggingCommandLine(applicationId, QDir::homePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString debuggingCommandLine(
    const QString& applicationId, const QString& homeFolder, const QString& configFolder)
{
    const BrowserFamily* family = browserFamily(applicationId);
    if (!family)
        return {};
    const QString base = family->profileInHome ? homeFolder : configFolder;
    // The suffix extends the last folder name, so the new profile sits beside the default one:
    // google-chrome under /home/u/.config gives /home/u/.config/google-chrome-debugging.
    const QString profile
        = QDir::cleanPath(base + QLatin1Char('/') + family->profileFolder + QStringLiteral("-debugging"));
    // Each word is quoted on its own before joining. The profile switch and its value count as one
    // word, so a space in the path does not split them.
    QStringList words;
    for (const QString& word : family->launcher)
        words << shellWord(word);
    // Port 0: the browser takes a free port and writes it into the profile, where the locator
    // reads it; a fixed port could be taken first by another user's program.
    words << QStringLiteral("--remote-debugging-port=0")
          << shellWord(QStringLiteral("--user-data-dir=") + profile);
    return words.join(QLatin1Char(' '));
}

} // namespace bastovin::browser

/*
 * Walks the numbered folders under the process root, keeps the processes whose executable belongs
 * to a wanted family, and works out the debugging port of each. The single pass in scan feeds the
 * listing, the choice of one browser and the test over several families. A port comes from the
 * command line first and from a file in the profile folder second. Nothing is remembered between
 * calls, so a result describes only the moment it was read, and isRunning can check it again
 * later.
 */
#include "platform/browser/BrowserLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace bastovin::browser {
namespace {

// Process files are small; anything bigger is not what it claims to be.
constexpr qint64 kMaxProcFile = 1 << 20;
constexpr qint64 kMaxPortFile = 4096;

// A file that cannot be opened gives the same empty result as an empty one, and longer content is
// cut at the limit, not refused.
QByteArray readSmallFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

// A NUL-separated list (cmdline, environ).
QStringList splitNul(const QByteArray& bytes)
{
    QStringList words;
    for (const QByteArray& word : bytes.split('\0'))
        words << QFile::decodeName(word);
    // A list that ends in NUL leaves an empty piece after the split, which is dropped here. Only
    // that one goes, so empty arguments in the middle keep their place; empty input ends as an
    // empty list.
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

// The browser's switches come before its other words, so a command line the browser joined
// into one text splits well enough before every " --".
QStringList splitJoined(const QString& text)
{
    // The lookahead takes only the space and leaves the dashes with their word: "chrome --a=1 --b
    // x" becomes "chrome", "--a=1" and "--b x".
    static const QRegularExpression boundary(QStringLiteral(" (?=--)"));
    return text.split(boundary);
}

// The value of the last --name=value switch before "--", as the browser reads its switches.
std::optional<QString> switchValue(const QStringList& arguments, const QString& name)
{
    // The equals sign is part of the prefix, so a bare switch does not count, while "--name="
    // gives an empty value that differs from no value.
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    std::optional<QString> value;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (word == QLatin1String("--"))
            break;
        if (word.startsWith(prefix))
            value = word.mid(prefix.size());
    }
    return value;
}

std::optional<quint16> parsePort(const QString& text)
{
    bool ok = false;
    // Only the text before the first space is read, because a joined command line can leave other
    // words behind the number: "9222 about:blank" gives 9222. Empty text, other words, 0 and
    // anything above 65535 give nothing.
    const uint port = text.section(QLatin1Char(' '), 0, 0).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

bool isProcessId(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

BrowserLocator::BrowserLocator(QString procRoot)
    : procRoot_(std::move(procRoot))
{
}

QString BrowserLocator::executableOf(qint64 pid) const
{
    QString executable
        = QFile::symLinkTarget(procRoot_ + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/exe"));
    // A browser updated while it runs still is that browser.
    const QString deleted = QStringLiteral(" (deleted)");
    // Linux adds this ending to the link once the file is removed or replaced. Without the cut,
    // the path would no longer equal an entry in the family table.
    if (executable.endsWith(deleted))
        executable.chop(deleted.size());
    return executable;
}

std::optional<BrowserProcess> BrowserLocator::readProcess(qint64 pid) const
{
    const QString folder = procRoot_ + QLatin1Char('/') + QString::number(pid);
    const QString executable = executableOf(pid);
    if (executable.isEmpty())
        return std::nullopt;
    BrowserProcess process;
    process.pid = pid;
    process.executable = executable;
    process.arguments = splitNul(readSmallFile(folder + QStringLiteral("/cmdline"), kMaxProcFile));
    // A single argument holding " --" is the sign of a joined command line. A browser started
    // without switches also has one argument, but lacks that sign and stays whole.
    if (process.arguments.size() == 1 && process.arguments[0].contains(QLatin1String(" --"))) {
        process.arguments = splitJoined(process.arguments[0]);
        process.joined = true;
    }
    return process;
}

std::vector<BrowserLocator::Found> BrowserLocator::scan(const std::vector<const BrowserFamily*>& families) const
{
    // The first family in the given order wins when several list the same executable.
    const auto familyOf = [&families](const QString& executable) -> const BrowserFamily* {
        for (const BrowserFamily* family : families)
            if (family->executables.contains(executable))
                return family;
        return nullptr;
    };
    std::vector<Found> found;
    const QStringList names = QDir(procRoot_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isProcessId(name))
            continue;
        const qint64 pid = name.toLongLong();
        if (accept_ && !accept_(pid))
            continue;
        // Only the families' programs are read further: the rest of a busy machine's hundreds
        // of processes would keep the caller waiting.
        if (!familyOf(executableOf(pid)))
            continue;
        // This reads the executable link a second time. The process may have ended since the first
        // look, or its id may belong to another program, so the family is worked out again from
        // what was read now.
        std::optional<BrowserProcess> process = readProcess(pid);
        const BrowserFamily* family = process ? familyOf(process->executable) : nullptr;
        // The check for an empty list also protects the search below, which starts one past the
        // first argument.
        if (!family || process->arguments.isEmpty())
            continue;
        const bool helper = std::any_of(process->arguments.begin() + 1, process->arguments.end(),
            [](const QString& word) { return word.startsWith(QLatin1String("--type=")); });
        if (!helper)
            found.push_back({ family, std::move(*process) });
    }
    // The folder names come sorted as text, which puts 1000 before 999, so the order by process id
    // has to be made here.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.process.pid < b.process.pid; });
    return found;
}

std::vector<BrowserProcess> BrowserLocator::processes(const BrowserFamily& family) const
{
    std::vector<BrowserProcess> processes;
    for (Found& found : scan({ &family }))
        processes.push_back(std::move(found.process));
    return processes;
}

QString BrowserLocator::profileFolder(const BrowserProcess& process, const BrowserFamily& family) const
{
    const QString folder = procRoot_ + QLatin1Char('/') + QString::number(process.pid);
    if (const auto given = switchValue(process.arguments, QStringLiteral("user-data-dir"));
        given && !given->isEmpty()) {
        // A relative folder is relative to where the browser runs, not to this program. If that
        // place cannot be read, the result is empty and the caller finds no port.
        const QString cwd = QFile::symLinkTarget(folder + QStringLiteral("/cwd"));
        auto resolved = [&](const QString& path) {
            if (QDir::isAbsolutePath(path))
                return QDir::cleanPath(path);
            return cwd.isEmpty() ? QString() : QDir::cleanPath(cwd + QLatin1Char('/') + path);
        };
        if (!process.joined || !given->contains(QLatin1Char(' ')))
            return resolved(*given);
        // Joined: the folder is the longest run of words that names an existing folder.
        for (qsizetype end = given->size(); end > 0; end = given->lastIndexOf(QLatin1Char(' '), end - 1)) {
            // For "/data/my profile about:blank" the whole text is tried first, then "/data/my
            // profile", then "/data/my". Going from long to short keeps an existing "/data/my"
            // from winning over the real profile.
            const QString candidate = resolved(given->left(end));
            if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
                return candidate;
        }
        // No candidate exists as a folder, so the first word is the remaining guess.
        return resolved(given->section(QLatin1Char(' '), 0, 0));
    }
    // The default folder follows the browser's own environment, not ours.
    QString home;
    QString config;
    for (const QString& entry : splitNul(readSmallFile(folder + QStringLiteral("/environ"), kMaxProcFile))) {
        if (entry.startsWith(QLatin1String("HOME=")))
            home = entry.mid(5);
        else if (entry.startsWith(QLatin1String("XDG_CONFIG_HOME=")))
            config = entry.mid(16);
    }
    // A missing, empty or relative value falls back to a default. The home folder must be settled
    // first, because the configuration fallback is built on it.
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath();
    if (!QDir::isAbsolutePath(config))
        config = home + QStringLiteral("/.config");
    return QDir::cleanPath((family.profileInHome ? home : config) + QLatin1Char('/') + family.profileFolder);
}

std::optional<quint16> BrowserLocator::debuggingPort(
    const BrowserProcess& process, const BrowserFamily& family) const
{
    // A value that parsePort turns down, 0 included, does not end the search; it goes on to the
    // file in the profile.
    if (const auto given = switchValue(process.arguments, QStringLiteral("remote-debugging-port")))
        if (const auto port = parsePort(*given))
            return port;
    // Port 0 (the browser picks one) and a port only the profile knows: the browser writes
    // "PORT\n/devtools/browser/<id>" into its profile folder.
    const QString profile = profileFolder(process, family);
    if (profile.isEmpty())
        return std::nullopt;
    const QByteArray content = readSmallFile(profile + QStringLiteral("/DevToolsActivePort"), kMaxPortFile);
    // A missing file arrives here as empty content, whose first line is empty and gives no port.
    return parsePort(QString::fromUtf8(content.split('\n').value(0)));
}

bool BrowserLocator::isRunning(const BrowserProcess& process) const
{
    const std::optional<BrowserProcess> now = readProcess(process.pid);
    // Every field is compared, not just the id, so an id reused by a program with another
    // executable or command line counts as no longer running.
    return now && *now == process;
}

std::optional<LocatedBrowser> BrowserLocator::locate(const BrowserFamily& family) const
{
    std::optional<LocatedBrowser> first;
    for (BrowserProcess& process : processes(family)) {
        // A process with a port ends the search even after others without one: if 100 has no port
        // and 200 has one, 200 is returned. The first process is kept only as the fallback.
        if (const auto port = debuggingPort(process, family))
            return LocatedBrowser { std::move(process), port };
        if (!first)
            first = LocatedBrowser { std::move(process), std::nullopt };
    }
    return first;
}

bool BrowserLocator::anyOffersEndpoint(const std::vector<BrowserFamily>& families) const
{
    // These pointers lead into the caller's vector and are copied into the scan results, which are
    // used only inside this call.
    std::vector<const BrowserFamily*> wanted;
    for (const BrowserFamily& family : families)
        wanted.push_back(&family);
    const std::vector<Found> found = scan(wanted);
    return std::any_of(found.begin(), found.end(),
        [this](const Found& browser) { return debuggingPort(browser.process, *browser.family).has_value(); });
}

} // namespace bastovin::browser

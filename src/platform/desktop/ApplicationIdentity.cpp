/*
 * Works out which application owns a window from the window's hints and its process's files under
 * the proc root. identify() answers from a cache shared by all threads and calls resolve() only
 * for a set of hints it has not met. resolve() tries its sources from the most to the least
 * explicit and stops at the first that gives an id. The desktop-file index supplies display names
 * and the matches by class and program. The index is held by reference, so it must outlive the
 * identifier.
 */
#include "platform/desktop/ApplicationIdentity.h"

#include "platform/desktop/DesktopEntries.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace bastovin {

namespace {

// Accepts a bare id, a file name or a full path: "/usr/share/applications/org.kde.kate.desktop"
// becomes "org.kde.kate".
QString withoutDesktopSuffix(QString id)
{
    id = QFileInfo(id).fileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

// A browser started with its own profile folder adds " (<folder>)" to its WM_CLASS instance.
QString withoutProfileSuffix(const QString& wmClass)
{
    static const QRegularExpression suffix(QStringLiteral(R"( \(.*\)$)"));
    QString out = wmClass;
    out.remove(suffix);
    return out;
}

// A file that cannot be opened reads as empty, which the callers take as no information. The limit
// is on bytes read, because files under /proc report a size of 0.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// The NUL separators keep neighbouring fields apart, so "ab" + "c" and "a" + "bc" give different
// keys. The pid belongs to the key because resolve() also reads that process's files.
QString cacheKey(const WindowIdentity& w)
{
    return w.gtkApplicationId + QChar(0) + w.kdeDesktopFile + QChar(0) + w.wmClassInstance + QChar(0)
        + w.wmClassClass + QChar(0) + QString::number(w.pid);
}

} // namespace

ApplicationIdentifier::ApplicationIdentifier(const DesktopEntries& entries, QString procRoot)
    : entries_(entries)
    , procRoot_(std::move(procRoot))
{
}

ApplicationInfo ApplicationIdentifier::identify(const WindowIdentity& window) const
{
    const QString key = cacheKey(window);
    {
        std::lock_guard lock(mutex_);
        // The hit is copied out while the lock is held, since an insert from another thread may
        // invalidate the iterator.
        const auto found = cache_.constFind(key);
        if (found != cache_.constEnd())
            return *found;
    }
    // Files are read outside the lock; two threads may both resolve a new window, with the
    // same answer.
    ApplicationInfo info = resolve(window);
    std::lock_guard lock(mutex_);
    cache_.insert(key, info);
    return info;
}

// Reads the process's cgroup first and the Flatpak info file second; empty when neither names a
// sandbox.
QString ApplicationIdentifier::sandboxId(qint64 pid) const
{
    if (pid <= 0)
        return {};
    const QString base = procRoot_ + QLatin1Char('/') + QString::number(pid);

    // systemd puts sandboxed applications into scopes named after them:
    // "app-flatpak-<id>-<n>.scope" and "snap.<snap>.<app>.<…>.scope".
    const QString cgroup = QString::fromUtf8(readSmallFile(base + QLatin1String("/cgroup")));
    static const QRegularExpression flatpak(QStringLiteral(R"(app-flatpak-(.+)-\d+\.scope)"));
    static const QRegularExpression snap(
        QStringLiteral(R"(snap\.([a-z0-9-]+)\.([A-Za-z0-9-]+)[.-][^/]*\.scope)"));
    for (const QString& line : cgroup.split(u'\n', Qt::SkipEmptyParts)) {
        // Only the last path component counts:
        // "0::/user.slice/app-flatpak-org.gnome.Maps-4711.scope" leaves the scope name, from which
        // the pattern takes "org.gnome.Maps".
        const QString unit = line.section(u'/', -1);
        // systemd writes a hyphen inside an id as the four characters \x2d, so they are turned
        // back to match the desktop-file id.
        if (const auto m = flatpak.match(unit); m.hasMatch())
            return m.captured(1).replace(QLatin1String("\\x2d"), QLatin1String("-"));
        if (const auto m = snap.match(unit); m.hasMatch()) {
            const QString snapName = m.captured(1);
            const QString app = m.captured(2);
            // Snap desktop files are named "<snap>_<app>". The app group is greedy and may take
            // part of a hyphenated suffix: "snap.firefox.firefox-1a-2b.scope" gives "firefox-1a",
            // and then the second candidate, "firefox_firefox", can still match. If neither is
            // installed, the snap's name is the id.
            for (const QString& id : { snapName + u'_' + app, snapName + u'_' + snapName })
                if (entries_.find(id))
                    return id;
            return snapName;
        }
    }

    // A Flatpak process also sees its id in its sandbox's info file.
    const QString info = QString::fromUtf8(readSmallFile(base + QLatin1String("/root/.flatpak-info")));
    // Other groups of the file may hold a "name=" too, so only the one under [Application] is
    // taken.
    bool inApplication = false;
    for (const QString& raw : info.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'['))
            inApplication = line == QLatin1String("[Application]");
        else if (inApplication && line.startsWith(QLatin1String("name=")))
            return line.sliced(5).trimmed();
    }
    return {};
}

// Prefers the exe link, which the process cannot rewrite as it can its argv, and falls back to
// argv[0] when the link cannot be read.
QString ApplicationIdentifier::programName(qint64 pid) const
{
    if (pid <= 0)
        return {};
    const QString base = procRoot_ + QLatin1Char('/') + QString::number(pid);
    const QString exe = QFileInfo(base + QLatin1String("/exe")).symLinkTarget();
    // The kernel adds " (deleted)" to the target once the running program's file has been removed
    // or replaced, for example by an update.
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName().remove(QLatin1String(" (deleted)"));
    const QByteArray cmdline = readSmallFile(base + QLatin1String("/cmdline"));
    const QString argv0 = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
    return QFileInfo(argv0).fileName();
}

// The order is the contract: moving a step changes the ids of windows that match more than one
// source, and with them everything stored under those ids.
ApplicationInfo ApplicationIdentifier::resolve(const WindowIdentity& window) const
{
    const QString instance = withoutProfileSuffix(window.wmClassInstance.trimmed());
    const QString wmClass = window.wmClassClass.trimmed();
    const QString program = programName(window.pid);

    // Builds the answer for a chosen id. Without a usable Name=, the display name is the class,
    // then the program, then the id itself.
    auto named = [&](const QString& id, const DesktopEntry* entry) {
        QString name = entry ? entry->name : QString();
        if (name.isEmpty())
            name = !wmClass.isEmpty() ? wmClass : (!program.isEmpty() ? program : id);
        return ApplicationInfo { id, name };
    };
    // An id that the window or its sandbox states is kept even when no desktop file has it; only
    // the name then falls back.
    auto byId = [&](const QString& id) { return named(id, entries_.find(id)); };

    // The window's own word first, then the sandbox it runs in.
    if (const QString id = withoutDesktopSuffix(window.gtkApplicationId.trimmed()); !id.isEmpty())
        return byId(id);
    if (const QString id = withoutDesktopSuffix(window.kdeDesktopFile.trimmed()); !id.isEmpty())
        return byId(id);
    if (const QString id = sandboxId(window.pid); !id.isEmpty())
        return byId(id);

    // A desktop file that claims the window's class, or whose id is the class.
    for (const QString& candidate : { instance, wmClass })
        if (const DesktopEntry* entry = entries_.findByStartupWMClass(candidate))
            return named(entry->id, entry);
    // Exact spelling goes before lower case, so class "Firefox" can still find "firefox.desktop".
    // The entry's own id is returned, not the candidate.
    for (const QString& candidate : { instance, wmClass, instance.toLower(), wmClass.toLower() })
        if (!candidate.isEmpty())
            if (const DesktopEntry* entry = entries_.find(candidate))
                return named(entry->id, entry);

    // The desktop file that starts the window's program.
    if (const DesktopEntry* entry = entries_.findByExecName(program))
        return named(entry->id, entry);

    // No desktop file matched, so the raw hints serve as ids. The final "unknown" keeps the id
    // from ever being empty here.
    if (!wmClass.isEmpty())
        return named(wmClass, nullptr);
    if (!instance.isEmpty())
        return named(instance, nullptr);
    if (!program.isEmpty())
        return named(program, nullptr);
    return named(QStringLiteral("unknown"), nullptr);
}

ApplicationInfo identifyApplication(const WindowIdentity& window)
{
    // Built on the first call, with thread-safe initialisation, so all callers share one cache.
    static const ApplicationIdentifier identifier(DesktopEntries::system());
    return identifier.identify(window);
}

} // namespace bastovin

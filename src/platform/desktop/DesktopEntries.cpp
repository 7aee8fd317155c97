/*
 * Builds an in-memory index of the installed applications' desktop files and answers look-ups on
 * it. The constructor walks the folders in order of precedence, turns each path into an id and has
 * parse() read the file. Entries live in a hash for look-up by id, while a separate list of ids
 * fixes the order in which the other look-ups search. Nothing changes after construction, so the
 * pointers that the look-ups return stay valid as long as the index does.
 */
#include "platform/desktop/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace bastovin {

namespace {

// Splits a list value at unescaped ";" and drops empty items.
QStringList splitList(QStringView value)
{
    // Splitting comes before unescaping, otherwise an escaped ";" would look like a separator:
    // "Audio\;Video;Player;" gives "Audio;Video" and "Player".
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The backslash and the character after it are copied as a pair, still escaped, for
        // unescapedKeyFileValue to resolve once the item is complete.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == u';') {
            if (!current.trimmed().isEmpty())
                items.append(unescapedKeyFileValue(current.trimmed()));
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last item need not end in ";".
    if (!current.trimmed().isEmpty())
        items.append(unescapedKeyFileValue(current.trimmed()));
    return items;
}

// The file name of the program an Exec= line starts, past "env" and its assignments.
QString execProgramName(const QString& exec)
{
    // Splits the line into words as a shell would in simple cases, then picks the program: env
    // GDK_BACKEND=x11 "/opt/My App/run" %U gives the words env, GDK_BACKEND=x11, /opt/My App/run
    // and %U, and the answer is "run".
    QStringList words;
    QString word;
    bool quoted = false;
    // Tells a word that is empty but quoted from a mere gap between words, so "" still counts as a
    // word and a run of spaces adds none.
    bool any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u'\\' && i + 1 < exec.size()) {
            word += exec[++i];
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                words.append(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.append(word);

    qsizetype i = 0;
    // After env, options and NAME=value words are skipped; the first other word is the program. If
    // none is left, the result is empty.
    if (i < words.size() && QFileInfo(words[i]).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words[i].startsWith(u'-') || words[i].contains(u'=')))
            ++i;
    }
    return i < words.size() ? QFileInfo(words[i]).fileName() : QString();
}

} // namespace

QString unescapedKeyFileValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            switch (next.unicode()) {
            case u's':
                out += u' ';
                break;
            case u'n':
                out += u'\n';
                break;
            case u't':
                out += u'\t';
                break;
            case u'r':
                out += u'\r';
                break;
            default:
                out += next; // "\\" and "\;" stand for themselves
                break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Keys are compared whole, so a translated "Name[de]" is ignored and the plain Name= is used. If a
// key occurs twice, the later line wins.
std::optional<DesktopEntry> DesktopEntries::parse(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    QString exec;
    QString type;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Groups such as "[Desktop Action new-window]" have Name= and Exec= lines of their
            // own, which must not overwrite the application's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.first(eq).trimmed();
        const QStringView value = QStringView(line).sliced(eq + 1).trimmed();
        if (key == QLatin1String("Name"))
            entry.name = unescapedKeyFileValue(value);
        else if (key == QLatin1String("Categories"))
            entry.categories = splitList(value);
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = unescapedKeyFileValue(value);
        else if (key == QLatin1String("Icon"))
            entry.icon = unescapedKeyFileValue(value);
        else if (key == QLatin1String("Exec"))
            exec = unescapedKeyFileValue(value);
        else if (key == QLatin1String("Type"))
            type = unescapedKeyFileValue(value);
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return std::nullopt;
    }
    // A file without Type= is accepted; one that states another type, such as Link, is not.
    if (!sawMainGroup || (!type.isEmpty() && type != QLatin1String("Application")))
        return std::nullopt;
    // Exec= carries two layers of escaping: the key file's was undone when the line was read, and
    // the quoting of the command line is undone here.
    entry.execName = execProgramName(exec);
    return entry;
}

DesktopEntries::DesktopEntries(const QStringList& applicationDirs)
{
    QSet<QString> seen;
    for (const QString& dirPath : applicationDirs) {
        const QDir dir(dirPath);
        if (!dir.exists())
            continue;
        QStringList found;
        QDirIterator it(dirPath, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        // Directory iteration has no fixed order; sorting makes the search order the same on every
        // run.
        found.sort();
        for (const QString& path : found) {
            QString id = dir.relativeFilePath(path);
            // sizeof counts the terminating NUL, so this drops 8 characters: "kde/kate.desktop"
            // becomes "kde/kate", and then "kde-kate".
            id.chop(int(sizeof(".desktop") - 1));
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // Marked before parsing, so a file that is hidden or unreadable still blocks the same
            // id in later folders.
            seen.insert(id);
            if (auto entry = parse(path, id)) {
                entries_.insert(id, *entry);
                order_.append(id);
            }
        }
    }
}

QStringList DesktopEntries::standardApplicationDirs()
{
    // The writable location first, then the system folders, as QStandardPaths orders them
    // from $XDG_DATA_HOME and $XDG_DATA_DIRS.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

const DesktopEntries& DesktopEntries::system()
{
    static const DesktopEntries index(standardApplicationDirs());
    return index;
}

const DesktopEntry* DesktopEntries::find(const QString& id) const
{
    const auto it = entries_.constFind(id);
    return it == entries_.constEnd() ? nullptr : &*it;
}

// Makes two full passes, so an exact match late in the order beats one early in it that differs in
// case.
const DesktopEntry* DesktopEntries::findByStartupWMClass(const QString& wmClass) const
{
    if (wmClass.isEmpty())
        return nullptr;
    for (const Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive })
        for (const QString& id : order_) {
            // Ids enter the order list only together with their entry, so the look-up cannot miss.
            const DesktopEntry& entry = *entries_.constFind(id);
            if (!entry.startupWMClass.isEmpty() && entry.startupWMClass.compare(wmClass, cs) == 0)
                return &entry;
        }
    return nullptr;
}

const DesktopEntry* DesktopEntries::findByExecName(const QString& name) const
{
    // Entries without an Exec= program have an empty execName, and an empty name would match the
    // first of them.
    if (name.isEmpty())
        return nullptr;
    for (const QString& id : order_) {
        const DesktopEntry& entry = *entries_.constFind(id);
        if (entry.execName == name)
            return &entry;
    }
    return nullptr;
}

} // namespace bastovin

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace bastovin {

// A key file's value (a desktop file's, or another program's settings in that format) with its
// escapes undone: "\s", "\n", "\t", "\r"; any other escaped character stands for itself.
QString unescapedKeyFileValue(QStringView value);

// What the program reads from one application's desktop file.
struct DesktopEntry {
    QString id; // the desktop-file id without ".desktop": "org.gnome.Terminal", "chromium"
    QString path;
    QString name; // Name=
    QStringList categories; // Categories=
    QString startupWMClass; // StartupWMClass=
    QString execName; // the file name of the program that Exec= starts
    QString icon; // Icon=: an icon theme name or an absolute path
};

// The installed applications' desktop files, found as the freedesktop menu rules say: by id,
// in $XDG_DATA_HOME/applications, then in each $XDG_DATA_DIRS folder's applications; the first
// folder that has an id wins, and a file there marked Hidden=true hides the id altogether.
// A file in a subfolder "a/b.desktop" has the id "a-b". Read once and kept unchanged, so it
// can be shared between threads.
class DesktopEntries {
public:
    // The folders in order of precedence.
    explicit DesktopEntries(const QStringList& applicationDirs);

    static QStringList standardApplicationDirs();
    // The process-wide index of the standard folders, read on first use.
    static const DesktopEntries& system();

    const DesktopEntry* find(const QString& id) const;
    // The entry whose StartupWMClass= equals the text, case first as written, then ignoring case.
    const DesktopEntry* findByStartupWMClass(const QString& wmClass) const;
    // The entry whose Exec= program has this file name.
    const DesktopEntry* findByExecName(const QString& name) const;

    const QHash<QString, DesktopEntry>& entries() const { return entries_; }

    // Reads one desktop file; no value when it is not an application's or is hidden.
    static std::optional<DesktopEntry> parse(const QString& path, const QString& id);

private:
    QHash<QString, DesktopEntry> entries_;
    QStringList order_; // ids in the order they were found, so look-ups by key are stable
};

} // namespace bastovin

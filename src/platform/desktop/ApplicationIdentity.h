#pragma once

#include <QHash>
#include <QString>
#include <mutex>

namespace bastovin {

class DesktopEntries;

// What the X layer reads off one window to tell which application owns it.
struct WindowIdentity {
    QString gtkApplicationId; // _GTK_APPLICATION_ID, may be empty
    QString kdeDesktopFile; // _KDE_NET_WM_DESKTOP_FILE, may be empty
    QString wmClassInstance; // WM_CLASS instance, may be empty
    QString wmClassClass; // WM_CLASS class, may be empty
    qint64 pid = 0; // _NET_WM_PID or X-Resource, 0 when unknown

    friend bool operator==(const WindowIdentity&, const WindowIdentity&) = default;
};

// An application as the program names it. `id` is never empty and is the key of everything
// remembered per application (crops, icons, categories); `name` is for display.
struct ApplicationInfo {
    QString id;
    QString name;

    friend bool operator==(const ApplicationInfo&, const ApplicationInfo&) = default;
};

// Finds the application id of a window: the desktop-file id without ".desktop", taken from
// the window's own hints, the Flatpak or snap sandbox of its process, a desktop file whose
// StartupWMClass= or id matches WM_CLASS, or whose Exec= program is the process's; else the
// WM_CLASS class, else the program's file name, else "unknown". The name is the desktop
// file's Name=, else the WM_CLASS class, else the program's file name. Answers are kept per
// set of hints; safe to call from any thread.
class ApplicationIdentifier {
public:
    // `procRoot` is where the process files are read (a fake folder in tests).
    ApplicationIdentifier(const DesktopEntries& entries, QString procRoot = QStringLiteral("/proc"));

    ApplicationInfo identify(const WindowIdentity& window) const;

private:
    ApplicationInfo resolve(const WindowIdentity& window) const;
    QString sandboxId(qint64 pid) const;
    QString programName(qint64 pid) const;

    const DesktopEntries& entries_;
    QString procRoot_;
    mutable std::mutex mutex_;
    mutable QHash<QString, ApplicationInfo> cache_;
};

// The process-wide identifier over the installed desktop files and /proc.
ApplicationInfo identifyApplication(const WindowIdentity& window);

} // namespace bastovin

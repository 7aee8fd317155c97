#pragma once

#include "model/CaptureWindow.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

namespace bastovin {
class DesktopEntries;
}

namespace bastovin::ui {

// The applications' icons by application id, looked up once per id and kept for the life of
// the process (on the main thread). An application without a found icon gets the drawn window
// symbol.
class AppIconCache {
public:
    // The icon for an application id, or a null icon when none is found.
    using Lookup = std::function<QIcon(const QString& applicationId)>;

    explicit AppIconCache(Lookup lookup);

    // The one cache over the installed desktop files and the desktop's icon theme.
    static AppIconCache& shared();

    QIcon icon(const QString& applicationId);
    QIcon icon(const CaptureWindow& window) { return icon(window.bundleID); }
    // The icon if this id has been looked up already: a first look-up reads the icon theme's
    // folders (milliseconds each), which a page showing many windows spreads over later passes.
    std::optional<QIcon> known(const QString& applicationId) const;

    // The icon an application's desktop file names (Icon=: an absolute path to a picture, or a
    // name in the desktop's icon theme or the pixmaps folders); failing that, a theme icon named
    // like the id itself. Null when none is found.
    static QIcon fromDesktopFiles(const DesktopEntries& entries, const QString& applicationId);

private:
    Lookup lookup_;
    QHash<QString, QIcon> icons_;
};

} // namespace bastovin::ui

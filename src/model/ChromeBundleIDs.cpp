#include "model/ChromeBundleIDs.h"

namespace bastovin {

const QSet<QString>& chromeBundleIDs()
{
    // The reverse-DNS ids are what a Flatpak install uses; the rest are the desktop-file ids
    // of the distributions' packages.
    static const QSet<QString> ids {
        QStringLiteral("com.google.Chrome"),
        QStringLiteral("com.google.Chrome.beta"),
        QStringLiteral("com.google.Chrome.canary"),
        QStringLiteral("chromium"),
        QStringLiteral("chromium-browser"),
        QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-beta"),
        QStringLiteral("google-chrome-unstable"),
        QStringLiteral("org.chromium.Chromium"),
    };
    return ids;
}

} // namespace bastovin

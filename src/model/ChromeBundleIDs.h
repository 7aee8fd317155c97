#pragma once

#include <QSet>
#include <QString>

namespace bastovin {

// The application ids of the Chrome-family browsers whose windows get the tab step and the
// toolbar removal, and are listed even when untitled. Membership is exact and case-sensitive.
const QSet<QString>& chromeBundleIDs();

inline bool isChromeBundleID(const QString& applicationId)
{
    return chromeBundleIDs().contains(applicationId);
}

} // namespace bastovin

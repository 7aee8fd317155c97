#pragma once

#include <QString>

namespace bastovin::identity {

// How the desktop knows this program: its application id is the name of its desktop file
// without ".desktop" and its name on the session bus; its objects there sit under the path
// made from that name.
inline const QString applicationId = QStringLiteral("com.bastovin.app");
inline const QString objectPath = QStringLiteral("/com/bastovin/app");
inline const QString displayName = QStringLiteral("Bastovin");

} // namespace bastovin::identity

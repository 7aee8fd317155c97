#pragma once

#include <QString>

namespace bastovin::shell::texts {

// Every text of the application shell, in one place.
inline const QString appName = QStringLiteral("Bastovin");
inline const QString mainWindowTitle = QStringLiteral("Bastovin");

} // namespace bastovin::shell::texts

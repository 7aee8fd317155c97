#pragma once

#include <QString>

namespace bastovin::shell::texts {

// Every text of the application shell, in one place.
inline const QString appName = QStringLiteral("Bastovin");
inline const QString mainWindowTitle = QStringLiteral("Bastovin");

// A hot key that another program holds: the combination's label, then one of these.
inline const QString hotKeyTakenForRecording = QStringLiteral(
    " is already used by another application or by the desktop, so it can't start recordings. "
    "Pick a different shortcut.");
inline const QString hotKeyTakenForQuickRecord = QStringLiteral(
    " is already used by another application or by the desktop, so it can't open the "
    "quick-record bar. Pick a different shortcut.");

} // namespace bastovin::shell::texts

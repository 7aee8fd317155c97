#pragma once

#include <QString>

namespace bastovin::shell::texts {

// Every text of the application shell, in one place.
inline const QString appName = QStringLiteral("Bastovin");
inline const QString mainWindowTitle = QStringLiteral("Bastovin");
inline const QString appSubtitle = QStringLiteral("Window recorder");

// A hot key that another program holds: the combination's label, then one of these.
inline const QString hotKeyTakenForRecording = QStringLiteral(
    " is already used by another application or by the desktop, so it can't start recordings. "
    "Pick a different shortcut.");
inline const QString hotKeyTakenForQuickRecord = QStringLiteral(
    " is already used by another application or by the desktop, so it can't open the "
    "quick-record bar. Pick a different shortcut.");

// The sidebar's pages.
inline const QString windows = QStringLiteral("Windows");
inline const QString recordings = QStringLiteral("Recordings");
inline const QString settings = QStringLiteral("Settings");

// The toolbar.
inline const QString toggleSidebar = QStringLiteral("Toggle Sidebar");
inline const QString toggleSidebarHelp = QStringLiteral("Show or hide the sidebar");

// The status pill.
inline const QString stopRecording = QStringLiteral("Stop recording");

// The application menu. Shortcut labels are written the way this desktop names the keys:
// Command is Super, Option is Alt.
inline const QString appMenu = QStringLiteral("Bastovin");
inline const QString about = QStringLiteral("About Bastovin");
inline const QString checkForUpdates = QStringLiteral("Check for Updates…");
inline const QString quit = QStringLiteral("Quit Bastovin");
inline const QString quitShortcut = QStringLiteral("Ctrl+Q");
inline QString aboutText(const QString& version)
{
    return QStringLiteral("<b>Bastovin</b><br>Window recorder<br><br>Version %1").arg(version);
}

// The "Recording" menu.
inline const QString recordingMenu = QStringLiteral("Recording");
// The bar and start/stop show the global hot keys chosen in Settings.
inline const QString quickRecordBar = QStringLiteral("Quick Record Bar");
inline const QString startStopRecording = QStringLiteral("Start / Stop Recording");
inline const QString pauseResume = QStringLiteral("Pause / Resume");
inline const QString pauseResumeShortcut = QStringLiteral("Alt+Super+P");

// The tray item: its tooltip, its panel and its menu.
inline const QString trayToolTipSeparator = QStringLiteral(" \u2014 ");
inline const QString noWindowSelected = QStringLiteral("No window selected");
inline const QString resume = QStringLiteral("Resume");
inline const QString pause = QStringLiteral("Pause");
inline const QString stop = QStringLiteral("Stop");
inline QString cancelCountdown(int count)
{
    return QStringLiteral("Cancel (%1)").arg(count);
}
inline const QString startRecording = QStringLiteral("Start Recording");
inline const QString quickRecord = QStringLiteral("Quick Record\u2026");
inline const QString openBastovin = QStringLiteral("Open Bastovin");
inline const QString revealLast = QStringLiteral("Show Last in Folder");
inline const QString trayQuit = QStringLiteral("Quit");
// Between the elapsed time and the size: "01:02 · ≈ 4.1 MB".
inline const QString elapsedAndSize = QStringLiteral(" \u00b7 \u2248 ");

} // namespace bastovin::shell::texts

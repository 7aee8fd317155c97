#pragma once

#include "model/RecordingChoices.h"
#include "setup/RecordStepTexts.h"

#include <QString>

namespace bastovin::shell::quicktexts {

// Every text of the quick-record bar, in one place. The category titles of the window menu are
// the window picker's (ui::lookOf).

// The window of the bar, as window lists and assistive technology name it.
inline const QString barTitle = QStringLiteral("Quick Record");

// ---- Idle ----
// The bar never takes the keyboard from the window being recorded, so it has no Esc.
inline const QString closeHelp = QStringLiteral("Close");
inline const QString closeName = QStringLiteral("Close the quick-record bar");
inline const QString chooseWindow = QStringLiteral("Choose a window");
inline const QString windowMenuName = QStringLiteral("Window to record");
inline const QString refresh = QStringLiteral("Refresh");
// A window menu item: "Inbox — Thunderbird".
inline QString windowItem(const QString& title, const QString& appName)
{
    return title + QStringLiteral(" \u2014 ") + appName;
}
inline const QString area = QStringLiteral("Area");
inline const QString fullWindow = QStringLiteral("Full window");
inline const QString audio = QStringLiteral("Audio");
// The modes' names are the options panel's.
inline QString audioName(AudioMode mode)
{
    return setup::recordtexts::audioName(mode);
}
inline QString audioHelp(AudioMode mode)
{
    return QStringLiteral("Audio: ") + audioName(mode);
}
inline const QString microphone = QStringLiteral("Microphone");
inline const QString webcam = QStringLiteral("Webcam bubble");
inline const QString record = QStringLiteral("Record");

// ---- Countdown, starting, saving ----
inline QString startingIn(int count)
{
    return QStringLiteral("Starting in %1\u2026").arg(count);
}
inline const QString cancel = QStringLiteral("Cancel");
inline const QString starting = QStringLiteral("Starting\u2026");
inline const QString saving = QStringLiteral("Saving\u2026");

// ---- Recording ----
inline const QString elapsedName = QStringLiteral("Elapsed time");
// Before the file's size: "≈ 4.1 MB".
inline const QString about = QStringLiteral("\u2248 ");
inline const QString fileSizeName = QStringLiteral("File size");
inline const QString pause = QStringLiteral("Pause");
inline const QString pauseName = QStringLiteral("Pause recording");
inline const QString resume = QStringLiteral("Resume");
inline const QString resumeName = QStringLiteral("Resume recording");
inline const QString stop = QStringLiteral("Stop");
inline const QString stopName = QStringLiteral("Stop recording");

} // namespace bastovin::shell::quicktexts

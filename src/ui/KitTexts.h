#pragma once

#include "workflow/WorkflowTexts.h"

#include <QString>

namespace bastovin::ui::texts {

// Every text of the shared controls, in one place.

// Notice banner.
inline const QString showInFolder = QStringLiteral("Show in Folder");
inline const QString play = QStringLiteral("Play");
inline const QString dismiss = QStringLiteral("Dismiss");

// Permission banner: shown when the X server gives no way to see windows. The same words as the
// notice of a start in that state.
inline const QString& screenRecordingOff = workflow::texts::screenCaptureTitle;
inline const QString& screenRecordingExplanation = workflow::texts::screenCaptureMessage;
inline const QString requestAccess = QStringLiteral("Request Access");
inline const QString openSettings = QStringLiteral("Open Settings");
inline const QString relaunch = QStringLiteral("Relaunch Bastovin");

// Level meter (for assistive technology).
inline const QString audioLevel = QStringLiteral("Audio level");
inline QString percent(int value)
{
    return QStringLiteral("%1 percent").arg(value);
}

// Search field.
inline const QString clearSearch = QStringLiteral("Clear");

// Spinner (for assistive technology).
inline const QString loading = QStringLiteral("Loading");

// Window card.
inline const QString onAnotherWorkspace = QStringLiteral("On another workspace");
inline const QString minimized = QStringLiteral("Minimized");
inline const QString fullScreen = QStringLiteral("Full screen");
inline QString windowCaption(const QString& appName, const QString& sizeLabel)
{
    return appName + QStringLiteral(" · ") + sizeLabel;
}

// Application categories, for the chips and sections.
inline const QString categoryAll = QStringLiteral("All");
inline const QString categoryBrowsers = QStringLiteral("Browsers");
inline const QString categoryMedia = QStringLiteral("Video & Media");
inline const QString categoryMeetings = QStringLiteral("Meetings & Calls");
inline const QString categoryDeveloper = QStringLiteral("Developer");
inline const QString categoryProductivity = QStringLiteral("Productivity");
inline const QString categoryCreative = QStringLiteral("Design & Creative");
inline const QString categoryOther = QStringLiteral("Other");

} // namespace bastovin::ui::texts

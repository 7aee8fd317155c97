/*
 * Holds the user-visible wording of the page, its rows and its storage card, so that the widgets
 * carry no literals of their own. Fixed texts are inline constants, one object shared by every
 * source file that includes the header. Texts with a value in them are small functions that put
 * the finished string together at each call; byte counts go through formatByteCount. The constants
 * are set up during static initialisation, so another global's initialiser should not count on
 * them.
 */
#pragma once

#include "model/Formatting.h"

#include <QString>

namespace bastovin::recordingsTexts {

// Every text of the Recordings page, its rows and its storage card, in one place. Texts that
// take a value are functions.

// The page's title bar and its two actions.
inline const QString title = QStringLiteral("Recordings");
inline const QString openFolder = QStringLiteral("Open Folder");
inline const QString openFolderHelp = QStringLiteral("Open the save folder in the file manager");
inline const QString reload = QStringLiteral("Reload");
inline const QString reloadHelp = QStringLiteral("Reload the list");

// An empty library.
inline const QString loading = QStringLiteral("Loading…");
inline const QString noRecordings = QStringLiteral("No recordings yet");
inline QString emptyMessage(const QString& folderPath)
{
    // The path is appended, not filled in with arg(), so a percent sign in a folder name stays as
    // it is. The line break puts the path on a line of its own.
    return QStringLiteral("Record a window and it shows up here.\nSaved to ") + folderPath;
}
inline const QString chooseWindow = QStringLiteral("Choose a window");
// A save folder that cannot be used: its error is the message.
inline const QString folderUnavailable = QStringLiteral("The save folder can't be used");
inline QString folderUnreadable(const QString& folder, const QString& reason)
{
    // The two-argument arg() fills both places in one pass: a folder called "a%2" is not mistaken
    // for the place of the reason. The full stop is part of the text, so the reason should come
    // without one.
    return QStringLiteral("Couldn't read the folder %1: %2.").arg(folder, reason);
}
inline QString folderNotAnswering(const QString& folder)
{
    return QStringLiteral("The folder %1 didn't answer within a few seconds (a network folder or a disk that "
                          "stopped responding).")
        .arg(folder);
}

// The header bar.
inline QString recordingCount(qint64 count)
{
    // Just the count 1 is singular: 0 gives "0 recordings", 1 "1 recording", 2 "2 recordings".
    return QStringLiteral("%1 recording").arg(count) + (count == 1 ? QString() : QStringLiteral("s"));
}
inline const QString search = QStringLiteral("Search");
inline const QString select = QStringLiteral("Select");
inline QString selectedSummary(qint64 count, qint64 bytes)
{
    return QStringLiteral("%1 selected · ").arg(count) + formatByteCount(bytes);
}
inline const QString selectRecordings = QStringLiteral("Select recordings");
inline const QString selectAll = QStringLiteral("Select All");
inline const QString deselectAll = QStringLiteral("Deselect All");
inline const QString deleteSelected = QStringLiteral("Delete");
inline const QString done = QStringLiteral("Done");
inline QString noMatch(const QString& query)
{
    // The query is whatever the user typed; joined with +, a "%1" in it is shown literally.
    return QStringLiteral("No recordings match “") + query + QStringLiteral("”");
}
// For assistive technology: the list of rows.
inline const QString recordingsList = QStringLiteral("Recordings");

// The delete confirmation.
inline const QString trashOneTitle = QStringLiteral("Move this recording to the Trash?");
inline QString trashManyTitle(qint64 count)
{
    // For more than one recording; the plural is fixed here, and trashOneTitle words the single
    // case.
    return QStringLiteral("Move %1 recordings to the Trash?").arg(count);
}
inline const QString trashOneButton = QStringLiteral("Move to Trash");
inline QString trashManyButton(qint64 count)
{
    return QStringLiteral("Move %1 to Trash").arg(count);
}
inline const QString cancel = QStringLiteral("Cancel");
inline const QString trashManyMessage
    = QStringLiteral("They go to the Trash, so you can still put them back from there.");

// A recording's row.
inline const QString incomplete = QStringLiteral("Incomplete");
inline const QString incompleteHelp
    = QStringLiteral("This file was cut off before it was finished and may not play.");
inline const QString play = QStringLiteral("Play");
inline const QString showInFolder = QStringLiteral("Show in Folder");
inline const QString moveToTrash = QStringLiteral("Move to Trash");
inline const QString openInDefaultPlayer = QStringLiteral("Open in Default Player");
// For assistive technology: a row's selection toggle.
inline const QString toggleSelection = QStringLiteral("Toggle Selection");

// The storage card.
inline const QString bastovinRecordings = QStringLiteral("Bastovin recordings");
inline QString fileCount(qint64 count)
{
    // The dot in front belongs to the text, so it can follow another text on the same line: 1
    // gives "· 1 file", 3 gives "· 3 files".
    return QStringLiteral("· %1 file").arg(count) + (count == 1 ? QString() : QStringLiteral("s"));
}
// The space at the end is part of the text: a size can follow it directly.
inline const QString availableOf = QStringLiteral("available of ");
inline const QString otherFiles = QStringLiteral("Other files");
inline const QString bastovin = QStringLiteral("Bastovin");
inline const QString freeSpace = QStringLiteral("Free");
inline const QString runningLow = QStringLiteral("Running low on space");
inline const QString almostFull = QStringLiteral("Disk almost full: recording may stop");
inline const QString storageHelp
    = QStringLiteral("Space used by recordings in your save folder, and what's left on that disk.");

} // namespace bastovin::recordingsTexts

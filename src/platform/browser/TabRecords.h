#pragma once

#include "platform/browser/ChromeWindow.h"

#include <QRect>
#include <QString>
#include <vector>

namespace bastovin::browser {

// The listing travels as one text of records, each ended by U+001E, its fields separated by
// U+001F; each window's W record comes before its T records:
//   W, window id, active tab position (from 1), active tab title [, left, top, width, height]
//   T, window id, tab position (from 1), title, url [, target id]
// The bracketed fields extend the original format; a reader that does not know them ignores
// them.
inline constexpr QChar kRecordSeparator = QChar(0x1E);
inline constexpr QChar kFieldSeparator = QChar(0x1F);

// One tab of a grouped listing.
struct ListedTab {
    QString targetId;
    QString title;
    QString url;
};

// One window of a grouped listing, its tabs in position order (position = index + 1).
struct ListedWindow {
    qint64 windowId = 0;
    QRect bounds;
    qsizetype activeTab = 0; // index into `tabs` of the active tab
    std::vector<ListedTab> tabs;
};

// Every control character (C0, DEL, C1) replaced by a space: a page chooses its own title and
// must not be able to end a record or a field.
QString withoutControlCharacters(const QString& text);

// A target id the browser may be asked about: 1 to 128 of A-Z a-z 0-9 _ -.
bool isValidTargetId(const QString& targetId);

// The record text of a listing. Titles and URLs lose their control characters; a target id
// that is not valid is left out.
QString buildTabRecords(const std::vector<ListedWindow>& windows);

// Reads record text back. Malformed records are skipped one by one: a W record needs at least
// four fields and decimal integers in fields 2 and 3; a T record at least five fields and
// decimal integers in fields 2 and 3, and joins the latest W record with that id (none: it is
// dropped). Tab ids are "<window>-<position>" of the integers as read ("+07" is 7).
std::vector<ChromeWindow> parseTabRecords(const QString& output);

} // namespace bastovin::browser

#pragma once

#include <QMimeData>
#include <QString>
#include <memory>

namespace bastovin {

// What the clipboard holds for a copied file: its URL (text/uri-list), the form that file
// managers paste as the file itself (x-special/gnome-copied-files), and its path as plain text.
std::unique_ptr<QMimeData> fileClipboardData(const QString& path);

// Puts the file on the desktop's clipboard in place of what was there. On X11 the program
// serves the clipboard itself: once it quits, only a clipboard manager keeps the copy.
void copyFileToClipboard(const QString& path);

} // namespace bastovin

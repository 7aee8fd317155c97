#pragma once

#include <QString>

class QMessageBox;

namespace bastovin::ui {

// A tooltip showing text from outside the program (a window's title, an application's name, a
// page's address, a path) as it stands. Qt reads a tooltip that looks like markup as markup (a
// title can load pictures or break the layout); this one is escaped and marked as rich text,
// so every character shows as itself. Empty stays empty (no tooltip).
QString plainToolTip(const QString& text);

// Every text of a message box shows as it stands, links included. Called once its texts are
// set: the label of the informative text does not follow the box's own format.
void usePlainTexts(QMessageBox& box);

} // namespace bastovin::ui

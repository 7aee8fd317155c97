#pragma once

#include "ui/Icon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>

// Made-up pictures for the gallery's scenes.
namespace bastovin::screenshots {

// A window picture: a title bar and some content in the window's colours (a browser gets an
// address field in its bar).
QImage windowPicture(QSize size, QColor chrome, QColor page, QColor accent, bool browser);

// An application icon: a coloured tile with a white symbol.
QIcon appIcon(QColor colour, ui::Icon symbol);

} // namespace bastovin::screenshots

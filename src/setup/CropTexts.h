#pragma once

#include <QString>
#include <QtGlobal>

namespace bastovin::setup::croptexts {

// Every text of the crop box, the crop editor and the area selector, in one place.

// The crop box over the whole window: the hint, whose second line names the button of the
// screen it is on.
inline const QString dragToSelect = QStringLiteral("Drag to select an area");
inline QString fullWindowHint(const QString& button)
{
    return QStringLiteral("or use “%1” to record the full window").arg(button);
}
// The box's size in window points.
inline QString sizeLabel(qint64 width, qint64 height)
{
    return QStringLiteral("%1 × %2").arg(width).arg(height);
}

// The crop editor.
inline const QString cropArea = QStringLiteral("Crop area");
inline const QString editorSubtitle
    = QStringLiteral("Drag on the window to draw a box, then fine-tune it with the handles.");
inline const QString aspect = QStringLiteral("Aspect");
inline const QString aspectFree = QStringLiteral("Free");
inline const QString aspect16x9 = QStringLiteral("16:9");
inline const QString aspect4x3 = QStringLiteral("4:3");
inline const QString aspect1x1 = QStringLiteral("1:1");
inline const QString aspect9x16 = QStringLiteral("9:16");
inline const QString belowToolbar = QStringLiteral("Below toolbar");
inline const QString fullWindow = QStringLiteral("Full window");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString applyCrop = QStringLiteral("Apply Crop");

// The area selector's bar.
// Linux keyboards name the keys rather than showing their symbols.
inline const QString selectorHint = QStringLiteral("Drag to select · Enter confirm · Esc cancel");
inline const QString confirm = QStringLiteral("Confirm");

// For assistive technology.
inline const QString cropBox = QStringLiteral("Crop box");
inline const QString wholeWindow = QStringLiteral("Whole window");
inline const QString windowPicture = QStringLiteral("Window picture");
inline const QString selectorControls = QStringLiteral("Area selection");

} // namespace bastovin::setup::croptexts

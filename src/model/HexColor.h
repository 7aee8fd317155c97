#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

namespace bastovin {

// Colours are stored as "#" and six hex digits. Reading is forgiving and never fails: any
// number of "#" around the digits, either case, an optional "+" before the digits (so
// "+12345" is 0x012345); anything else reads as white.
QColor colorFromHex(QStringView text);

// "#" and six upper-case hex digits of the colour in sRGB, each component rounded half away
// from zero. Components outside 0…1 (wide-gamut or extended colours) are clamped first.
QString hexString(const QColor& color);
QString hexString(double red, double green, double blue);

} // namespace bastovin

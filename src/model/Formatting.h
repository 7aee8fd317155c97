#pragma once

#include <QString>
#include <QtGlobal>

namespace bastovin {

// Whole seconds as "mm:ss" below one hour, else "h:mm:ss". Negative or not-a-number counts as
// 0; an infinite or absurdly large value is held at a fixed large count.
QString formatDuration(double seconds);

// A byte count as a file manager shows it, in decimal units: "Zero KB", "1 byte", "N bytes",
// then KB with no decimals, MB with at most one, GB and above with at most two, trailing
// zeros dropped and halves rounded to even. A figure that rounds to 1000 of a unit is given
// in the next unit ("1 MB", not "1000 KB").
QString formatByteCount(qint64 bytes);

// The parts of a one-line summary (file name · duration · size) are joined by this.
inline constexpr char16_t summarySeparator[] = u" \u00B7 ";

} // namespace bastovin

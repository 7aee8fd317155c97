#include "model/CaptureWindow.h"

#include <cmath>
#include <limits>

namespace bastovin {

namespace {

// Truncated towards zero; a value that is not a number counts as 0 and a huge one is held at
// the largest integer, so a bad frame cannot make the conversion undefined.
qint64 truncated(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value)
            ? 0
            : (value > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min());
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return qint64(std::trunc(value));
}

} // namespace

QString CaptureWindow::sizeLabel() const
{
    return QStringLiteral("%1 \u00D7 %2").arg(truncated(frame.w)).arg(truncated(frame.h));
}

} // namespace bastovin

/*
 * Decides which listed window the bar takes up when it opens and where its panel goes. Each
 * function works from its arguments alone, and an empty optional leaves the present choice or
 * frame as it is. The default anchor has the form the frame function expects of its anchor: the
 * middle of the panel's bottom edge.
 */
#include "shell/QuickRecordRules.h"

#include "workflow/RecorderWindows.h"

#include <algorithm>
#include <limits>

namespace bastovin::shell {

namespace {

constexpr int kMinimumWidth = 10;
constexpr int kMaximumWidth = 2400;
constexpr int kAboveBottom = 70;

} // namespace

std::optional<CaptureWindow> quickRecordChoice(const QList<CaptureWindow>& windows,
    std::optional<quint32> selected, std::optional<qint64> frontProcess, qint64 ownProcess,
    const QHash<quint32, int>& stacking)
{
    if (frontProcess && *frontProcess != ownProcess) {
        QList<CaptureWindow> own;
        // A window with pid 0 is left out even when the front process is 0 as well.
        for (const CaptureWindow& window : windows)
            if (window.pid != 0 && window.pid == *frontProcess)
                own.append(window);
        const auto position = [&stacking](const CaptureWindow& window) {
            return stacking.value(window.id, std::numeric_limits<int>::max());
        };
        // Windows missing from the stacking compare equal at the largest int, and the stable sort
        // keeps those in list order. With positions 3, none and 1 the third window comes first.
        std::stable_sort(own.begin(), own.end(),
            [&position](const CaptureWindow& a, const CaptureWindow& b) { return position(a) < position(b); });
        if (own.isEmpty())
            return std::nullopt;
        return own.front();
    }
    if (selected) {
        for (const CaptureWindow& window : windows)
            if (window.id == *selected)
                return std::nullopt;
    }
    for (const CaptureWindow& window : windows)
        if (RecorderWindows::isBrowserWindow(window))
            return window;
    if (windows.isEmpty())
        return std::nullopt;
    return windows.front();
}

std::optional<QRect> quickRecordFrame(QSize content, QRect current, bool force, std::optional<QPoint> anchor)
{
    const int width = content.width();
    const int height = content.height();
    if (width <= kMinimumWidth || width >= kMaximumWidth)
        return std::nullopt;
    if (!force && width == current.width() && height == current.height())
        return std::nullopt;
    if ((force || current.size().isEmpty()) && anchor)
        return QRect(anchor->x() - width / 2, anchor->y() - height, width, height);
    // The bottom is y plus height, one more than QRect::bottom(). From (100, 500, 400 x 80),
    // content of 600 x 100 gives middle 300 and bottom 580, so the frame becomes (0, 480, 600 x
    // 100).
    const int middle = current.x() + current.width() / 2;
    const int bottom = current.y() + current.height();
    return QRect(middle - width / 2, bottom - height, width, height);
}

QPoint quickRecordDefaultAnchor(const QRect& available)
{
    return { available.x() + available.width() / 2, available.y() + available.height() - kAboveBottom };
}

} // namespace bastovin::shell

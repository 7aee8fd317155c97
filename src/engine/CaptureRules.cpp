/*
 * Pure rules without any desktop calls: which windows are offered, in what order, and how large a
 * stream's pictures are. The window listing builds a candidate for each window, keeps those that
 * pass isListed and sorts them at the end. Stream setup and later resizes both get their size from
 * streamPixelSize, so they round alike.
 */
#include "engine/CaptureRules.h"

#include "model/ChromeBundleIDs.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

namespace bastovin::capture {

bool isScreenSized(const RectD& frame, const std::vector<SizeD>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const SizeD& screen) {
        // Only sizes are compared, not positions, and a difference of exactly 2 fails: 1919 wide
        // matches a 1920 screen, 1918 does not.
        return std::abs(frame.width() - screen.w) < 2 && std::abs(frame.height() - screen.h) < 2;
    });
}

bool isListed(const WindowCandidate& candidate, const std::vector<SizeD>& screens, qint64 ownPid)
{
    const CaptureWindow& w = candidate.window;
    if (!candidate.normalLayer)
        return false;
    if (!w.isOnScreen && !(isScreenSized(w.frame, screens) && !w.title.isEmpty()))
        return false;
    if (!candidate.hasOwner)
        return false;
    if (w.pid == ownPid)
        return false;
    if (w.appName.isEmpty())
        return false;
    if (w.frame.width() < 120 || w.frame.height() < 80)
        return false;
    if (w.title.isEmpty() && !isChromeBundleID(w.bundleID)
        && (w.frame.width() < 300 || w.frame.height() < 200))
        return false;
    return true;
}

void sortWindows(std::vector<CaptureWindow>& windows)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(windows.begin(), windows.end(), [&](const CaptureWindow& a, const CaptureWindow& b) {
        // Names equal to the collator (say "Foo" and "foo") go on to the next key; deciding
        // them by their exact text instead would make the order inconsistent.
        if (const int byName = collator.compare(a.appName, b.appName))
            return byName < 0;
        if (const int byTitle = collator.compare(a.title, b.title))
            return byTitle < 0;
        return a.id < b.id;
    });
}

QSize streamPixelSize(const SizeD& points, double scale)
{
    // Rounds down to an even number: 1001 points at 1.5 are 1501.5 pixels, which become 1500. Half
    // a point at scale 1 rounds to 0 and is raised to 2.
    auto side = [scale](double length) {
        const double pixels = std::min(8192.0, length * scale);
        const double even = 2 * std::floor(pixels / 2);
        return std::isfinite(even) ? std::max(2, static_cast<int>(even)) : 2;
    };
    return QSize(side(points.w), side(points.h));
}

} // namespace bastovin::capture

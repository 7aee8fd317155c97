/*
 * Turns the crop in force and the chosen window into the figures of the Area tab, converting the
 * crop's unit edges into points from each side of the window.
 */
#include "setup/AreaFacts.h"

#include <cmath>

namespace bastovin::setup {

AreaFacts areaFacts(const CropMemory& crops, const std::optional<CaptureWindow>& window)
{
    AreaFacts facts;
    facts.window = window ? SizeD { window->frame.w, window->frame.h } : SizeD { 1000, 700 };
    facts.crop = crops.currentCrop(facts.window.h);
    facts.custom = !isFullCrop(facts.crop);
    return facts;
}

std::array<AreaFacts::Margin, 4> AreaFacts::margins() const
{
    // In a window 700 high, a crop whose minY is 0.1 has a top margin of 70, on a slider that ends
    // at 420.
    const double W = window.w, H = window.h;
    return { {
        { CropEdge::top, H * crop.minY(), 0.6 * H },
        { CropEdge::left, W * crop.minX(), 0.45 * W },
        { CropEdge::right, W * (1 - crop.maxX()), 0.45 * W },
        { CropEdge::bottom, H * (1 - crop.maxY()), 0.6 * H },
    } };
}

QString marginText(double points)
{
    // Infinity and not-a-number have no integer value to convert to.
    if (!std::isfinite(points))
        return QStringLiteral("–");
    return QString::number(qint64(std::trunc(points)));
}

} // namespace bastovin::setup

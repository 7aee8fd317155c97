/*
 * Keeps the crop in force and a per-application table of crops in the settings store, as fractions
 * of the window. The application id last given to `restoreCrop` ties the two together: until a
 * non-empty id has been restored, saving changes the crop in force but not the table. Margin
 * changes start from `currentCrop` and go back through `saveCustomCrop`, so a moved edge is
 * remembered like any other crop.
 */
#include "model/CropMemory.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace bastovin {

namespace {

constexpr double minCropSide = 0.02;
constexpr double minGap = 0.06;
constexpr double maxToolbarCut = 0.8;

// Reads the x, y, width, height order that `saveCustomCrop` writes. An entry of another shape
// gives no value, so `restoreCrop` treats it as if nothing were remembered.
std::optional<RectD> rememberedCrop(const QJsonValue& entry)
{
    if (!entry.isArray())
        return std::nullopt;
    const QJsonArray a = entry.toArray();
    if (a.size() != 4)
        return std::nullopt;
    for (const QJsonValue& v : a)
        if (!v.isDouble())
            return std::nullopt;
    return RectD { a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble() };
}

} // namespace

bool isFullCrop(const RectD& crop)
{
    return crop.minX() < 0.002 && crop.minY() < 0.002 && crop.width() > 0.996 && crop.height() > 0.996;
}

CropMemory::CropMemory(SettingsStore& store)
    : store_(store)
{
}

void CropMemory::storeCustomCrop(bool keepToolbar, const RectD& crop)
{
    store_.set(keys::customCropEnabled, !isFullCrop(crop));
    // `restoreCrop` passes true when it falls back to the full window: the custom crop is then
    // disabled, and a toolbar cut that was on stays in force.
    if (!keepToolbar)
        store_.set(keys::hideToolbar, false);
    store_.set(keys::cropX, crop.minX());
    store_.set(keys::cropY, crop.minY());
    store_.set(keys::cropW, crop.width());
    store_.set(keys::cropH, crop.height());
}

void CropMemory::restoreCrop(const std::optional<QString>& applicationId)
{
    if (!applicationId || applicationId->isEmpty() || applicationId == lastCropApp_)
        return;
    lastCropApp_ = applicationId;
    if (const auto crop = rememberedCrop(store_.objectValue(keys::cropByApp).value(*applicationId)))
        storeCustomCrop(false, *crop);
    else
        storeCustomCrop(true, RectD::unit());
}

RectD CropMemory::currentCrop(double windowHeight) const
{
    if (store_.boolValue(keys::customCropEnabled)) {
        const RectD stored { store_.doubleValue(keys::cropX), store_.doubleValue(keys::cropY),
            store_.doubleValue(keys::cropW), store_.doubleValue(keys::cropH) };
        // Judged after clipping, so a crop lying mostly outside the window leaves no sliver.
        const RectD crop = stored.intersected(RectD::unit());
        if (crop.w > minCropSide && crop.h > minCropSide)
            return crop;
    }
    if (store_.boolValue(keys::hideToolbar) && windowHeight > 1) {
        double top = store_.doubleValue(keys::cropTopPoints) / windowHeight;
        // Written as a negation so that NaN, as well as a negative cut, becomes 0.
        if (!(top > 0))
            top = 0;
        top = std::min(top, maxToolbarCut);
        return { 0, top, 1, 1 - top };
    }
    return RectD::unit();
}

void CropMemory::saveCustomCrop(const RectD& crop)
{
    // JSON has no form for NaN or infinity, so such a crop is dropped before any setting changes.
    if (!crop.isFinite())
        return;
    storeCustomCrop(false, crop);
    if (!lastCropApp_)
        return;
    QJsonObject byApp = store_.objectValue(keys::cropByApp);
    // Removed rather than stored as a full rectangle: a remembered entry would make the next
    // `restoreCrop` turn the toolbar cut off, while a missing one leaves it alone.
    if (isFullCrop(crop))
        byApp.remove(*lastCropApp_);
    else
        byApp.insert(*lastCropApp_, QJsonArray { crop.minX(), crop.minY(), crop.width(), crop.height() });
    store_.set(keys::cropByApp, byApp);
}

bool CropMemory::saveCustomCrop(const QString& applicationId, const RectD& crop)
{
    // A window without an application id never loads a crop of its own: nothing to compare.
    if (!applicationId.isEmpty() && lastCropApp_ != applicationId)
        return false;
    saveCustomCrop(crop);
    return true;
}

void CropMemory::setCropMargin(CropEdge edge, double points, double windowWidth, double windowHeight)
{
    if (!(windowWidth > 1) || !(windowHeight > 1))
        return;
    if (std::isnan(points))
        points = 0;
    // Starting from the crop in force carries a toolbar cut over into the custom crop, since
    // saving turns `hideToolbar` off. With 80 points cut from a height of 800, moving the left
    // edge keeps minY at 0.1.
    const RectD crop = currentCrop(windowHeight);
    double minX = crop.minX(), maxX = crop.maxX(), minY = crop.minY(), maxY = crop.maxY();
    switch (edge) {
    case CropEdge::top:
        // The moved edge stops short of the opposite one, which stays put: with maxY 0.5, 900
        // points of 1000 would give 0.9 but is held at 0.44.
        minY = std::min(points / windowHeight, maxY - minGap);
        break;
    case CropEdge::bottom:
        maxY = std::max(1 - points / windowHeight, minY + minGap);
        break;
    case CropEdge::left:
        minX = std::min(points / windowWidth, maxX - minGap);
        break;
    case CropEdge::right:
        maxX = std::max(1 - points / windowWidth, minX + minGap);
        break;
    }
    // A negative margin would put the edge outside the window, so each edge is clamped to 0..1
    // before the sides are worked out.
    const double x0 = std::max(0.0, minX), y0 = std::max(0.0, minY);
    const double x1 = std::min(1.0, maxX), y1 = std::min(1.0, maxY);
    saveCustomCrop({ x0, y0, x1 - x0, y1 - y0 });
}

} // namespace bastovin

#pragma once

#include "model/Geometry.h"

#include <QString>
#include <optional>

namespace bastovin {

class SettingsStore;

// The edge a margin slider moves.
enum class CropEdge { top = 0, bottom = 1, left = 2, right = 3 };

// A crop counts as the whole window when it starts within 0.002 of the top-left corner and
// covers more than 0.996 of both sides.
bool isFullCrop(const RectD& crop);

// The crop in force (settings "customCropEnabled", "cropX/Y/W/H", "hideToolbar",
// "cropTopPoints") and each application's last custom crop ("cropByApp"). A crop is a unit
// rectangle of the window, origin at its top-left corner. One per process on the main
// thread: it remembers which application's crop is loaded.
class CropMemory {
public:
    explicit CropMemory(SettingsStore& store);

    // Called whenever the chosen window changes, with its application id (none or empty for
    // no window). Another window of the same application keeps the crop as it is; another
    // application gets its remembered crop, or the full window (keeping the toolbar cut).
    void restoreCrop(const std::optional<QString>& applicationId);

    // The crop in force for a window of this height in points: the custom crop (clipped to
    // the window, ignored when thinner than 0.02), else the toolbar cut (at most 0.8 of the
    // height), else the full window.
    RectD currentCrop(double windowHeight) const;

    // Makes this the crop in force (turning the toolbar cut off) and the remembered crop of
    // the application whose crop was last restored; a full crop forgets it.
    void saveCustomCrop(const RectD& crop);
    // The same for a crop chosen on a window of `applicationId`, stored only while that
    // application's crop is the one loaded: a crop that comes back after the user chose a
    // window of another application is dropped (an empty id compares with nothing). True when
    // it was stored.
    bool saveCustomCrop(const QString& applicationId, const RectD& crop);

    // Moves one edge of the crop in force to a margin of `points` from that side of a window
    // of W × H points, keeping 6 % of the window between opposite edges.
    void setCropMargin(CropEdge edge, double points, double windowWidth, double windowHeight);

    std::optional<QString> lastCropApp() const { return lastCropApp_; }

private:
    void storeCustomCrop(bool keepToolbar, const RectD& crop);

    SettingsStore& store_;
    std::optional<QString> lastCropApp_;
};

} // namespace bastovin

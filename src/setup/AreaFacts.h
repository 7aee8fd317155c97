#pragma once

#include "model/CaptureWindow.h"
#include "model/CropMemory.h"
#include "model/Geometry.h"

#include <QString>
#include <array>
#include <optional>

namespace bastovin::setup {

// What the Area tab shows, worked out from the crop in force and the chosen window.
struct AreaFacts {
    SizeD window; // the chosen window's frame, 1000 × 700 without one
    RectD crop; // the crop in force for that window
    bool custom = false; // anything but the whole window, the toolbar cut alone included

    struct Margin {
        CropEdge edge;
        double value; // points
        double maximum; // the slider runs from 0
    };
    // Top, Left, Right, Bottom.
    std::array<Margin, 4> margins() const;
};

AreaFacts areaFacts(const CropMemory& crops, const std::optional<CaptureWindow>& window);

// A margin as the tab writes it: whole points, the fraction dropped.
QString marginText(double points);

} // namespace bastovin::setup

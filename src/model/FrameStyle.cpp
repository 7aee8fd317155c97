#include "model/FrameStyle.h"

#include "model/HexColor.h"

namespace bastovin {

QStringList backgroundPresetColors(BackgroundPreset preset)
{
    switch (preset) {
    case BackgroundPreset::midnight:
        return { "#0F0C29", "#302B63", "#24243E" };
    case BackgroundPreset::sunset:
        return { "#FF512F", "#DD2476" };
    case BackgroundPreset::ocean:
        return { "#2193B0", "#6DD5ED" };
    case BackgroundPreset::aurora:
        return { "#00C9FF", "#92FE9D" };
    case BackgroundPreset::graphite:
        return { "#232526", "#414345" };
    case BackgroundPreset::peach:
        return { "#FFECD2", "#FCB69F" };
    case BackgroundPreset::forest:
        return { "#134E5E", "#71B280" };
    case BackgroundPreset::violet:
        return { "#8E2DE2", "#4A00E0" };
    case BackgroundPreset::image:
        return { "#1F1F23", "#3A3A42" };
    case BackgroundPreset::custom:
        break;
    }
    return { FrameStyle::defaultColorA, FrameStyle::defaultColorB };
}

QStringList FrameStyle::gradientHexes() const
{
    if (background == BackgroundPreset::custom)
        return { colorA, colorB };
    return backgroundPresetColors(background);
}

QList<QColor> FrameStyle::gradientColors() const
{
    QList<QColor> colors;
    for (const QString& hex : gradientHexes())
        colors.append(colorFromHex(hex));
    return colors;
}

} // namespace bastovin

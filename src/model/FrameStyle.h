#pragma once

#include "model/Choice.h"
#include "model/Geometry.h"
#include "model/SettingsKeys.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace bastovin {

class SettingsStore;

// The background behind the card: eight gradients, the stored picture, or a gradient of the
// style's own two colours. Declared in the order of the Frame tab's swatches.
enum class BackgroundPreset {
    midnight,
    sunset,
    ocean,
    aurora,
    graphite,
    peach,
    forest,
    violet,
    image,
    custom
};

template <> struct ChoiceCases<BackgroundPreset> {
    static constexpr std::array<std::pair<BackgroundPreset, std::string_view>, 10> cases { {
        { BackgroundPreset::midnight, "midnight" },
        { BackgroundPreset::sunset, "sunset" },
        { BackgroundPreset::ocean, "ocean" },
        { BackgroundPreset::aurora, "aurora" },
        { BackgroundPreset::graphite, "graphite" },
        { BackgroundPreset::peach, "peach" },
        { BackgroundPreset::forest, "forest" },
        { BackgroundPreset::violet, "violet" },
        { BackgroundPreset::image, "image" },
        { BackgroundPreset::custom, "custom" },
    } };
};

// The gradient colours of a preset's swatch, first to last. The image preset's pair is drawn
// while no picture is stored; custom gives the default pair (a style's own custom gradient is
// FrameStyle::gradientHexes).
QStringList backgroundPresetColors(BackgroundPreset preset);

// The drawn title bar above the window.
enum class TitleBarStyle { none, light, dark };

template <> struct ChoiceCases<TitleBarStyle> {
    static constexpr std::array<std::pair<TitleBarStyle, std::string_view>, 3> cases { {
        { TitleBarStyle::none, "none" },
        { TitleBarStyle::light, "light" },
        { TitleBarStyle::dark, "dark" },
    } };
};

// The decorative frame around a recorded window. The member defaults are the settings table's.
struct FrameStyle {
    bool enabled = settingDefault(keys::styleEnabled).toBool();
    BackgroundPreset background = defaultChoice<BackgroundPreset>(keys::styleBackground);
    QString colorA = settingDefault(keys::styleColorA).toString();
    QString colorB = settingDefault(keys::styleColorB).toString();
    // Space on each side, percent of the card's shorter side.
    double paddingPercent = settingDefault(keys::stylePadding).toDouble();
    double cornerRadius = settingDefault(keys::styleRadius).toDouble(); // style points
    double shadow = settingDefault(keys::styleShadow).toDouble(); // 0…1; at most 0.01 draws no shadow
    // Style points; at most 0.01 draws no border.
    double borderWidth = settingDefault(keys::styleBorder).toDouble();
    QString borderColor = settingDefault(keys::styleBorderColor).toString();
    TitleBarStyle titleBar = defaultChoice<TitleBarStyle>(keys::styleTitleBar);
    int imageVersion = settingDefault(keys::styleImageVersion).toInt(); // version of the stored background picture

    // Bounds of the numbers, as the Frame tab's sliders offer them.
    static constexpr double maxPaddingPercent = 30;
    static constexpr double maxCornerRadius = 40;
    static constexpr double maxBorderWidth = 8;

    // The style in the settings: an unknown background or title bar falls back to midnight
    // and none, a missing colour to its default; numbers are made safe as below.
    static FrameStyle load(const SettingsStore& store);
    // Writes every field except imageVersion, which belongs to the stored picture: applying a
    // saved style keeps the current picture.
    void save(SettingsStore& store) const;

    // All eleven fields under their names. Decoding needs every one of them with its type and
    // a known background and title bar; extra keys are ignored.
    QJsonObject toJson() const;
    static std::optional<FrameStyle> fromJson(const QJsonValue& json);

    // Numbers that are not finite become their defaults; the rest are held within 0…30 %
    // padding, 0…40 pt corners, 0…1 shadow and 0…8 pt border, so a bad stored value cannot
    // give a card larger than its canvas.
    FrameStyle withSafeNumbers() const;

    // The colour texts of the background: the preset's fixed list, or colorA and colorB as
    // they stand for custom.
    QStringList gradientHexes() const;
    // The same, as colours (a malformed text is white).
    QList<QColor> gradientColors() const;

    friend bool operator==(const FrameStyle&, const FrameStyle&) = default;
};

// The frame geometry of one recording in output pixels, origin at the top left.
struct FrameLayout {
    SizeD canvas; // the whole encoded frame
    RectD card; // the window content plus the drawn title bar above it
    double titleBarHeight = 0; // top part of the card taken by the title bar; 0 without one
    double unit = 1; // output pixels per style point
    double cornerRadius = 0; // the card's corner radius in pixels

    friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

} // namespace bastovin

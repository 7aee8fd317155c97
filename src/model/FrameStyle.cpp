/*
 * Turns a frame style into gradient colours and moves it between memory, the settings store and
 * JSON. Both readers, load and fromJson, start from a default style, fill it field by field and
 * end in withSafeNumbers; save passes through it as well, so what is read or stored has its four
 * measurements in range. The readers differ in strictness: load replaces what it cannot use, while
 * fromJson refuses the whole object. Colour texts travel unchecked and are parsed only when
 * gradientColors asks for them.
 */
#include "model/FrameStyle.h"

#include "model/HexColor.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bastovin {

QStringList backgroundPresetColors(BackgroundPreset preset)
{
    switch (preset) {
    case BackgroundPreset::midnight:
        return { QStringLiteral("#0F0C29"), QStringLiteral("#302B63"), QStringLiteral("#24243E") };
    case BackgroundPreset::sunset:
        return { QStringLiteral("#FF512F"), QStringLiteral("#DD2476") };
    case BackgroundPreset::ocean:
        return { QStringLiteral("#2193B0"), QStringLiteral("#6DD5ED") };
    case BackgroundPreset::aurora:
        return { QStringLiteral("#00C9FF"), QStringLiteral("#92FE9D") };
    case BackgroundPreset::graphite:
        return { QStringLiteral("#232526"), QStringLiteral("#414345") };
    case BackgroundPreset::peach:
        return { QStringLiteral("#FFECD2"), QStringLiteral("#FCB69F") };
    case BackgroundPreset::forest:
        return { QStringLiteral("#134E5E"), QStringLiteral("#71B280") };
    case BackgroundPreset::violet:
        return { QStringLiteral("#8E2DE2"), QStringLiteral("#4A00E0") };
    case BackgroundPreset::image:
        return { QStringLiteral("#1F1F23"), QStringLiteral("#3A3A42") };
    // Leaves the switch for the default pair below, because this function sees only the preset and
    // not a style's own two colours.
    case BackgroundPreset::custom:
        break;
    }
    const FrameStyle defaults;
    return { defaults.colorA, defaults.colorB };
}

// Custom has to be handled before the preset lookup, which would answer with the default pair
// instead of this style's colorA and colorB.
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

namespace {

// The finite test must come first: NaN compares false with both bounds, so std::clamp would hand
// it back unchanged. An infinity also takes the fallback, not the nearest bound. With bounds 0 and
// 30, a value of 45 gives 30 and -3 gives 0.
double safe(double value, double fallback, double low, double high)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

// Narrows a 64-bit number by saturating: 3000000000 becomes 2147483647, where a plain cast would
// wrap to a negative number.
int clampedInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

FrameStyle FrameStyle::withSafeNumbers() const
{
    const FrameStyle defaults;
    // Starting from a full copy carries the switches, texts, choices and imageVersion over
    // untouched; only the four doubles are replaced.
    FrameStyle out = *this;
    out.paddingPercent = safe(paddingPercent, defaults.paddingPercent, 0, maxPaddingPercent);
    out.cornerRadius = safe(cornerRadius, defaults.cornerRadius, 0, maxCornerRadius);
    out.shadow = safe(shadow, defaults.shadow, 0, 1);
    out.borderWidth = safe(borderWidth, defaults.borderWidth, 0, maxBorderWidth);
    return out;
}

FrameStyle FrameStyle::load(const SettingsStore& store)
{
    FrameStyle style;
    style.enabled = store.boolValue(keys::styleEnabled);
    style.background = store.choice<BackgroundPreset>(keys::styleBackground);
    // The member still holds its default here, so value_or keeps that default when no text is
    // stored. A stored text is taken as it is, even if it is no colour.
    style.colorA = store.optionalString(keys::styleColorA).value_or(style.colorA);
    style.colorB = store.optionalString(keys::styleColorB).value_or(style.colorB);
    style.paddingPercent = store.doubleValue(keys::stylePadding);
    style.cornerRadius = store.doubleValue(keys::styleRadius);
    style.shadow = store.doubleValue(keys::styleShadow);
    style.borderWidth = store.doubleValue(keys::styleBorder);
    style.borderColor = store.optionalString(keys::styleBorderColor).value_or(style.borderColor);
    style.titleBar = store.choice<TitleBarStyle>(keys::styleTitleBar);
    style.imageVersion = clampedInt(store.intValue(keys::styleImageVersion));
    return style.withSafeNumbers();
}

void FrameStyle::save(SettingsStore& store) const
{
    // The members are public and can hold any number, so a corrected copy is written and this
    // style itself stays as it was.
    const FrameStyle s = withSafeNumbers();
    store.set(keys::styleEnabled, s.enabled);
    store.set(keys::styleBackground, rawValue(s.background));
    store.set(keys::styleColorA, s.colorA);
    store.set(keys::styleColorB, s.colorB);
    store.set(keys::stylePadding, s.paddingPercent);
    store.set(keys::styleRadius, s.cornerRadius);
    store.set(keys::styleShadow, s.shadow);
    store.set(keys::styleBorder, s.borderWidth);
    store.set(keys::styleBorderColor, s.borderColor);
    store.set(keys::styleTitleBar, rawValue(s.titleBar));
}

// Numbers go out as they stand, without clamping; fromJson limits them on the way back. The key
// names here must match the ones it looks up, since one missing key makes it refuse the object.
QJsonObject FrameStyle::toJson() const
{
    return {
        { QStringLiteral("enabled"), enabled },
        { QStringLiteral("background"), rawValue(background) },
        { QStringLiteral("colorA"), colorA },
        { QStringLiteral("colorB"), colorB },
        { QStringLiteral("paddingPercent"), paddingPercent },
        { QStringLiteral("cornerRadius"), cornerRadius },
        { QStringLiteral("shadow"), shadow },
        { QStringLiteral("borderWidth"), borderWidth },
        { QStringLiteral("borderColor"), borderColor },
        { QStringLiteral("titleBar"), rawValue(titleBar) },
        { QStringLiteral("imageVersion"), imageVersion },
    };
}

std::optional<FrameStyle> FrameStyle::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue enabled = o.value(QLatin1String("enabled"));
    const QJsonValue version = o.value(QLatin1String("imageVersion"));
    const auto background = fromRawValue<BackgroundPreset>(o.value(QLatin1String("background")).toString());
    const auto titleBar = fromRawValue<TitleBarStyle>(o.value(QLatin1String("titleBar")).toString());
    const bool textsOk = o.value(QLatin1String("background")).isString()
        && o.value(QLatin1String("titleBar")).isString() && o.value(QLatin1String("colorA")).isString()
        && o.value(QLatin1String("colorB")).isString() && o.value(QLatin1String("borderColor")).isString();
    const bool numbersOk = o.value(QLatin1String("paddingPercent")).isDouble()
        && o.value(QLatin1String("cornerRadius")).isDouble() && o.value(QLatin1String("shadow")).isDouble()
        && o.value(QLatin1String("borderWidth")).isDouble();
    // A version that is not a number turns into NaN and fails the tests below. The value must be
    // whole, so 3.5 is refused because its truncation is 3, and it must fit an int, since
    // converting an out-of-range double to int is undefined.
    const double v = version.toDouble(std::numeric_limits<double>::quiet_NaN());
    const bool versionOk = version.isDouble() && std::isfinite(v) && v == std::trunc(v)
        && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    // Every check is done before any field is filled, so a caller gets a complete style or
    // nothing. This also guards the dereferences of background and titleBar below.
    if (!enabled.isBool() || !textsOk || !numbersOk || !versionOk || !background || !titleBar)
        return std::nullopt;

    FrameStyle style;
    style.enabled = enabled.toBool();
    style.background = *background;
    style.colorA = o.value(QLatin1String("colorA")).toString();
    style.colorB = o.value(QLatin1String("colorB")).toString();
    style.paddingPercent = o.value(QLatin1String("paddingPercent")).toDouble();
    style.cornerRadius = o.value(QLatin1String("cornerRadius")).toDouble();
    style.shadow = o.value(QLatin1String("shadow")).toDouble();
    style.borderWidth = o.value(QLatin1String("borderWidth")).toDouble();
    style.borderColor = o.value(QLatin1String("borderColor")).toString();
    style.titleBar = *titleBar;
    style.imageVersion = int(v);
    // A number of the right type but out of range does not cause a refusal: a paddingPercent of 50
    // comes back as 30.
    return style.withSafeNumbers();
}

} // namespace bastovin

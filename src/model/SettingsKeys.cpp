/*
 * Holds the single table of settings that have a default, and answers from it in two forms.
 * settingDefault looks up one key, while registeredDefaults copies the whole table into a JSON
 * object for the store to fall back on. A new setting with a default needs its name in the header
 * and a row here; the functions themselves stay as they are.
 */
#include "model/SettingsKeys.h"

namespace bastovin {

// Built on the first call and shared after that, so callers may keep the returned reference
// instead of copying the table.
const std::vector<RegisteredSetting>& registeredSettings()
{
    using T = SettingType;
    // The JSON type of each default matters as well as its value, because SettingsStore::value
    // refuses a stored value of another type. For frameRate, a stored text "60" reads as 30. Whole
    // numbers and fractions are both JSON numbers, so a stored 59.5 does pass that test.
    static const std::vector<RegisteredSetting> table {
        { keys::windowCategory, T::text, QStringLiteral("browsers") },
        { keys::customCropEnabled, T::boolean, false },
        { keys::cropX, T::number, 0.0 },
        { keys::cropY, T::number, 0.0 },
        { keys::cropW, T::number, 1.0 },
        { keys::cropH, T::number, 1.0 },
        { keys::styleEnabled, T::boolean, false },
        { keys::styleBackground, T::text, QStringLiteral("midnight") },
        { keys::styleColorA, T::text, QStringLiteral("#5B5BF0") },
        { keys::styleColorB, T::text, QStringLiteral("#B14AED") },
        { keys::stylePadding, T::number, 8.0 },
        { keys::styleRadius, T::number, 14.0 },
        { keys::styleShadow, T::number, 0.6 },
        { keys::styleBorder, T::number, 0.0 },
        { keys::styleBorderColor, T::text, QStringLiteral("#FFFFFF") },
        { keys::styleTitleBar, T::text, QStringLiteral("none") },
        { keys::hideToolbar, T::boolean, false },
        { keys::cropTopPoints, T::number, 88.0 },
        { keys::qualityPreset, T::text, QStringLiteral("p1080") },
        { keys::frameRate, T::integer, 30 },
        { keys::bitratePreset, T::text, QStringLiteral("medium") },
        { keys::customBitrateMbps, T::number, 8.0 },
        { keys::videoCodec, T::text, QStringLiteral("h264") },
        { keys::audioMode, T::text, QStringLiteral("none") },
        { keys::micEnabled, T::boolean, false },
        { keys::micDeviceID, T::text, QString() },
        { keys::countdownEnabled, T::boolean, true },
        { keys::hideCursor, T::boolean, false },
        { keys::hotKeyEnabled, T::boolean, true },
        { keys::hotKeyChoice, T::text, QStringLiteral("ctrlOptR") },
        { keys::showMenuBarItem, T::boolean, true },
        { keys::styleImageVersion, T::integer, 0 },
        { keys::showClicks, T::boolean, false },
        { keys::highlightCursor, T::boolean, false },
        { keys::showKeystrokes, T::boolean, false },
        { keys::webcamEnabled, T::boolean, false },
        { keys::webcamDeviceID, T::text, QString() },
        { keys::webcamSize, T::text, QStringLiteral("medium") },
        { keys::webcamCorner, T::text, QStringLiteral("bottomRight") },
        { keys::webcamMirror, T::boolean, true },
        { keys::copyToClipboard, T::boolean, false },
        { keys::notifyOnFinish, T::boolean, true },
        { keys::switchToSpace, T::boolean, true },
        { keys::quickHotKeyEnabled, T::boolean, true },
        { keys::quickHotKey, T::text, QStringLiteral("ctrlOptSpace") },
        { keys::floatingControls, T::boolean, true },
    };
    return table;
}

QJsonValue settingDefault(QAnyStringView key)
{
    // A linear search that stops at the first match. For a key listed twice, registeredDefaults
    // would keep the last row instead, so keys must be unique.
    for (const RegisteredSetting& setting : registeredSettings())
        if (QAnyStringView(setting.key) == key)
            return setting.defaultValue;
    return QJsonValue(QJsonValue::Undefined);
}

QJsonObject registeredDefaults()
{
    // QJsonObject sorts by key, so the table's order is lost here.
    QJsonObject defaults;
    for (const RegisteredSetting& setting : registeredSettings())
        defaults.insert(QLatin1StringView(setting.key), setting.defaultValue);
    return defaults;
}

} // namespace bastovin

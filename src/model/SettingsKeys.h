#pragma once

#include "model/Choice.h"

#include <QAnyStringView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace bastovin {

// The names of the settings. They are what the settings file holds, so they never change.
namespace keys {
// Registered with a default (see registeredSettings).
inline constexpr QLatin1StringView windowCategory { "windowCategory" };
inline constexpr QLatin1StringView customCropEnabled { "customCropEnabled" };
inline constexpr QLatin1StringView cropX { "cropX" };
inline constexpr QLatin1StringView cropY { "cropY" };
inline constexpr QLatin1StringView cropW { "cropW" };
inline constexpr QLatin1StringView cropH { "cropH" };
inline constexpr QLatin1StringView styleEnabled { "styleEnabled" };
inline constexpr QLatin1StringView styleBackground { "styleBackground" };
inline constexpr QLatin1StringView styleColorA { "styleColorA" };
inline constexpr QLatin1StringView styleColorB { "styleColorB" };
inline constexpr QLatin1StringView stylePadding { "stylePadding" };
inline constexpr QLatin1StringView styleRadius { "styleRadius" };
inline constexpr QLatin1StringView styleShadow { "styleShadow" };
inline constexpr QLatin1StringView styleBorder { "styleBorder" };
inline constexpr QLatin1StringView styleBorderColor { "styleBorderColor" };
inline constexpr QLatin1StringView styleTitleBar { "styleTitleBar" };
inline constexpr QLatin1StringView hideToolbar { "hideToolbar" };
inline constexpr QLatin1StringView cropTopPoints { "cropTopPoints" };
inline constexpr QLatin1StringView qualityPreset { "qualityPreset" };
inline constexpr QLatin1StringView frameRate { "frameRate" };
inline constexpr QLatin1StringView bitratePreset { "bitratePreset" };
inline constexpr QLatin1StringView customBitrateMbps { "customBitrateMbps" };
inline constexpr QLatin1StringView videoCodec { "videoCodec" };
inline constexpr QLatin1StringView audioMode { "audioMode" };
inline constexpr QLatin1StringView micEnabled { "micEnabled" };
inline constexpr QLatin1StringView micDeviceID { "micDeviceID" };
inline constexpr QLatin1StringView countdownEnabled { "countdownEnabled" };
inline constexpr QLatin1StringView hideCursor { "hideCursor" };
inline constexpr QLatin1StringView hotKeyEnabled { "hotKeyEnabled" };
inline constexpr QLatin1StringView hotKeyChoice { "hotKeyChoice" };
inline constexpr QLatin1StringView showMenuBarItem { "showMenuBarItem" };
inline constexpr QLatin1StringView styleImageVersion { "styleImageVersion" };
inline constexpr QLatin1StringView showClicks { "showClicks" };
inline constexpr QLatin1StringView highlightCursor { "highlightCursor" };
inline constexpr QLatin1StringView showKeystrokes { "showKeystrokes" };
inline constexpr QLatin1StringView webcamEnabled { "webcamEnabled" };
inline constexpr QLatin1StringView webcamDeviceID { "webcamDeviceID" };
inline constexpr QLatin1StringView webcamSize { "webcamSize" };
inline constexpr QLatin1StringView webcamCorner { "webcamCorner" };
inline constexpr QLatin1StringView webcamMirror { "webcamMirror" };
inline constexpr QLatin1StringView copyToClipboard { "copyToClipboard" };
inline constexpr QLatin1StringView notifyOnFinish { "notifyOnFinish" };
inline constexpr QLatin1StringView switchToSpace { "switchToSpace" };
inline constexpr QLatin1StringView quickHotKeyEnabled { "quickHotKeyEnabled" };
inline constexpr QLatin1StringView quickHotKey { "quickHotKey" };
inline constexpr QLatin1StringView floatingControls { "floatingControls" };

// Stored without a registered default; absent has the meaning noted.
inline constexpr QLatin1StringView stylePresets { "stylePresets" }; // no presets
inline constexpr QLatin1StringView cropByApp { "cropByApp" }; // no remembered crops
inline constexpr QLatin1StringView saveFolderBookmark { "saveFolderBookmark" }; // the default save folder
inline constexpr QLatin1StringView saveFolderPath { "saveFolderPath" }; // the default folder's path is shown
inline constexpr QLatin1StringView hotKeyDefaultMigrated { "hotKeyDefaultMigrated" }; // migration not yet run
inline constexpr QLatin1StringView updateChannel { "com.bastovin.app.updates.channel" }; // the stable channel
inline constexpr QLatin1StringView automaticUpdateChecks { "com.bastovin.app.updates.automaticChecks" }; // off
inline constexpr QLatin1StringView lastUpdateCheck { "com.bastovin.app.updates.lastCheck" }; // never checked
// the first-launch size and place
inline constexpr QLatin1StringView mainWindowGeometry { "mainWindowGeometry" };
} // namespace keys

enum class SettingType { boolean, integer, number, text };

struct RegisteredSetting {
    QLatin1StringView key;
    SettingType type;
    QJsonValue defaultValue;
};

// The registered settings with their defaults, in registration order: the one table every
// reader and every control goes through.
const std::vector<RegisteredSetting>& registeredSettings();

// The same table as the object the settings store registers.
QJsonObject registeredDefaults();

// The table's default for `key`; undefined for a key it does not hold.
QJsonValue settingDefault(QAnyStringView key);

// The table's default of a choice key as the choice; the first case for a key the table does
// not hold.
template <typename E> E defaultChoice(QAnyStringView key)
{
    return choiceFromSetting<E>(settingDefault(key)).value_or(allCases<E>().front());
}

} // namespace bastovin

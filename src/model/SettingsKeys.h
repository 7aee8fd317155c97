#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace bastovin {

// The names of the settings. They are what the settings file holds, so they never change.
namespace keys {
// Registered with a default (see registeredSettings).
inline constexpr char windowCategory[] = "windowCategory";
inline constexpr char customCropEnabled[] = "customCropEnabled";
inline constexpr char cropX[] = "cropX";
inline constexpr char cropY[] = "cropY";
inline constexpr char cropW[] = "cropW";
inline constexpr char cropH[] = "cropH";
inline constexpr char styleEnabled[] = "styleEnabled";
inline constexpr char styleBackground[] = "styleBackground";
inline constexpr char styleColorA[] = "styleColorA";
inline constexpr char styleColorB[] = "styleColorB";
inline constexpr char stylePadding[] = "stylePadding";
inline constexpr char styleRadius[] = "styleRadius";
inline constexpr char styleShadow[] = "styleShadow";
inline constexpr char styleBorder[] = "styleBorder";
inline constexpr char styleBorderColor[] = "styleBorderColor";
inline constexpr char styleTitleBar[] = "styleTitleBar";
inline constexpr char hideToolbar[] = "hideToolbar";
inline constexpr char cropTopPoints[] = "cropTopPoints";
inline constexpr char qualityPreset[] = "qualityPreset";
inline constexpr char frameRate[] = "frameRate";
inline constexpr char bitratePreset[] = "bitratePreset";
inline constexpr char customBitrateMbps[] = "customBitrateMbps";
inline constexpr char videoCodec[] = "videoCodec";
inline constexpr char audioMode[] = "audioMode";
inline constexpr char micEnabled[] = "micEnabled";
inline constexpr char micDeviceID[] = "micDeviceID";
inline constexpr char countdownEnabled[] = "countdownEnabled";
inline constexpr char hideCursor[] = "hideCursor";
inline constexpr char hotKeyEnabled[] = "hotKeyEnabled";
inline constexpr char hotKeyChoice[] = "hotKeyChoice";
inline constexpr char showMenuBarItem[] = "showMenuBarItem";
inline constexpr char styleImageVersion[] = "styleImageVersion";
inline constexpr char showClicks[] = "showClicks";
inline constexpr char highlightCursor[] = "highlightCursor";
inline constexpr char showKeystrokes[] = "showKeystrokes";
inline constexpr char webcamEnabled[] = "webcamEnabled";
inline constexpr char webcamDeviceID[] = "webcamDeviceID";
inline constexpr char webcamSize[] = "webcamSize";
inline constexpr char webcamCorner[] = "webcamCorner";
inline constexpr char webcamMirror[] = "webcamMirror";
inline constexpr char copyToClipboard[] = "copyToClipboard";
inline constexpr char notifyOnFinish[] = "notifyOnFinish";
inline constexpr char switchToSpace[] = "switchToSpace";
inline constexpr char quickHotKeyEnabled[] = "quickHotKeyEnabled";
inline constexpr char quickHotKey[] = "quickHotKey";
inline constexpr char floatingControls[] = "floatingControls";

// Stored without a registered default; absent has the meaning noted.
inline constexpr char stylePresets[] = "stylePresets"; // no presets
inline constexpr char cropByApp[] = "cropByApp"; // no remembered crops
inline constexpr char saveFolderBookmark[] = "saveFolderBookmark"; // the default save folder
inline constexpr char saveFolderPath[] = "saveFolderPath"; // the default folder's path is shown
inline constexpr char hotKeyDefaultMigrated[] = "hotKeyDefaultMigrated"; // migration not yet run
inline constexpr char updateChannel[] = "com.bastovin.app.updates.channel"; // the stable channel
inline constexpr char mainWindowGeometry[] = "mainWindowGeometry"; // the first-launch size and place
} // namespace keys

enum class SettingType { boolean, integer, number, text };

struct RegisteredSetting {
    const char* key;
    SettingType type;
    QJsonValue defaultValue;
};

// The registered settings with their defaults, in registration order: the one table every
// reader and every control goes through.
const std::vector<RegisteredSetting>& registeredSettings();

// The same table as the object the settings store registers.
QJsonObject registeredDefaults();

} // namespace bastovin

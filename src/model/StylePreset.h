#pragma once

#include "model/FrameStyle.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace bastovin {

class SettingsStore;

// A frame style saved under a name, kept in the settings as a JSON array of
// {"id", "name", "style"} objects.
struct StylePreset {
    QUuid id;
    QString name;
    FrameStyle style;

    // A new preset of the style in the settings, with the frame switched on.
    static StylePreset make(const QString& name, const SettingsStore& store);
    // Makes this the style in the settings, keeping the current background picture.
    void apply(SettingsStore& store) const { style.save(store); }

    // The id is written in upper case; reading accepts either case but no braces.
    QJsonObject toJson() const;
    static std::optional<StylePreset> fromJson(const QJsonValue& json);

    // The presets in stored order. An entry that cannot be read (say, one written by a newer
    // version) is left out here, and saveAll keeps it in storage untouched.
    static QList<StylePreset> loadAll(const SettingsStore& store);
    // Stores the presets, followed by the stored entries that could not be read. Nothing is
    // stored, and the result is false, when a preset holds a number JSON cannot hold.
    static bool saveAll(SettingsStore& store, const QList<StylePreset>& presets);

    friend bool operator==(const StylePreset&, const StylePreset&) = default;
};

} // namespace bastovin

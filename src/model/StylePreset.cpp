/*
 * Builds named frame styles from the current settings and converts them to and from the JSON array
 * held in the settings store. Loading and saving both judge entries with fromJson: loading skips
 * what it rejects, while saving reads the stored array again to carry those entries over. A
 * readable preset missing from the list passed to saveAll is therefore deleted.
 */
#include "model/StylePreset.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QJsonArray>

namespace bastovin {

StylePreset StylePreset::make(const QString& name, const SettingsStore& store)
{
    StylePreset preset { QUuid::createUuid(), name, FrameStyle::load(store) };
    preset.style.enabled = true;
    return preset;
}

QJsonObject StylePreset::toJson() const
{
    return {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), name },
        { QStringLiteral("style"), style.toJson() },
    };
}

std::optional<StylePreset> StylePreset::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString idText = o.value(QLatin1String("id")).toString();
    const QUuid id = QUuid::fromString(idText);
    // The length check turns away the braced form, which fromString accepts too: 36 characters are
    // 32 hex digits and 4 hyphens, braces make 38.
    if (!o.value(QLatin1String("id")).isString() || idText.size() != 36 || id.isNull()
        || !o.value(QLatin1String("name")).isString())
        return std::nullopt;
    const auto style = FrameStyle::fromJson(o.value(QLatin1String("style")));
    if (!style)
        return std::nullopt;
    return StylePreset { id, o.value(QLatin1String("name")).toString(), *style };
}

QList<StylePreset> StylePreset::loadAll(const SettingsStore& store)
{
    QList<StylePreset> presets;
    for (const QJsonValue& entry : store.arrayValue(keys::stylePresets))
        if (auto preset = fromJson(entry))
            presets.append(*preset);
    return presets;
}

bool StylePreset::saveAll(SettingsStore& store, const QList<StylePreset>& presets)
{
    QJsonArray array;
    for (const StylePreset& preset : presets)
        array.append(preset.toJson());
    // Must run before set replaces the array. A stored [A, unreadable, B] comes back as [A, B,
    // unreadable].
    for (const QJsonValue& entry : store.arrayValue(keys::stylePresets))
        if (!fromJson(entry))
            array.append(entry);
    return store.set(keys::stylePresets, array);
}

} // namespace bastovin

/*
 * Checks how style presets are written to a settings store and read back, and what becomes of
 * entries that cannot be read. A preset is made from the style settings the store holds at that
 * moment, saved with the others as one JSON array under a single key, and applied by writing its
 * style back to the settings. Every test gets its own store in a temporary folder, with the
 * defaults registered before its body runs.
 */
#include "model/StylePreset.h"

#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

namespace {

class StylePresetTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingOptions::registerDefaults(store); }
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in declaration order, and the path comes from
    // dir.
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
};

} // namespace

TEST_F(StylePresetTest, RoundTripKeepsOrderAndIds)
{
    store.set(keys::styleBackground, QStringLiteral("ocean"));
    store.set(keys::styleImageVersion, 4);
    const StylePreset first = StylePreset::make(QStringLiteral("First"), store);
    EXPECT_TRUE(first.style.enabled); // switched on, whatever the setting holds
    EXPECT_EQ(first.style.background, BackgroundPreset::ocean);
    StylePreset second = StylePreset::make(QStringLiteral("Second"), store);
    second.style.titleBar = TitleBarStyle::light;
    EXPECT_NE(first.id, second.id);

    ASSERT_TRUE(StylePreset::saveAll(store, { second, first }));
    // QUuid prints lower case, while the stored id is upper case without braces.
    const QJsonArray stored = store.arrayValue(keys::stylePresets);
    EXPECT_EQ(stored[0].toObject().value(QLatin1String("id")).toString(),
        second.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(StylePreset::loadAll(store), (QList<StylePreset> { second, first }));

    // Applying a preset keeps the current picture.
    store.set(keys::styleImageVersion, 9);
    second.apply(store);
    FrameStyle expected = second.style;
    // The preset was made while the version was 4, so finding 9 after apply shows that this one
    // field is not written.
    expected.imageVersion = 9;
    EXPECT_EQ(FrameStyle::load(store), expected);
}

TEST_F(StylePresetTest, AnUnreadableEntryIsSkippedAndKept)
{
    const StylePreset good = StylePreset::make(QStringLiteral("Good"), store);
    QJsonObject lowerCaseId = StylePreset::make(QStringLiteral("Lower"), store).toJson();
    lowerCaseId.insert(QStringLiteral("id"), lowerCaseId.value(QLatin1String("id")).toString().toLower());
    QJsonObject future = good.toJson();
    // An id of its own, so that the entry is no duplicate of good.
    future.insert(QStringLiteral("id"), QStringLiteral("0F8E2D4C-1111-4222-8333-944455556666"));
    QJsonObject style = future.value(QLatin1String("style")).toObject();
    style.insert(QStringLiteral("background"), QStringLiteral("nebula")); // a background of a newer version
    future.insert(QStringLiteral("style"), style);
    QJsonObject noVersion = good.toJson();
    style = noVersion.value(QLatin1String("style")).toObject();
    style.remove(QStringLiteral("imageVersion"));
    noVersion.insert(QStringLiteral("style"), style);
    QJsonObject braces = good.toJson();
    braces.insert(QStringLiteral("id"),
        QStringLiteral("{") + good.id.toString(QUuid::WithoutBraces) + QStringLiteral("}"));
    // Two of the six load: good and the one with the lower-case id. The others have an unknown
    // background, no imageVersion, braces around the id, or are not an object.
    store.set(keys::stylePresets, QJsonArray { good.toJson(), future, lowerCaseId, noVersion, braces, 7 });

    const QList<StylePreset> loaded = StylePreset::loadAll(store);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0], good);
    EXPECT_EQ(loaded[1].name, QStringLiteral("Lower"));

    // Deleting a preset keeps what could not be read.
    ASSERT_TRUE(StylePreset::saveAll(store, { loaded[1] }));
    const QJsonArray stored = store.arrayValue(keys::stylePresets);
    // One saved preset and four unread entries make five. The unread ones follow in their earlier
    // order, with 7 last.
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[1], QJsonValue(future));
    EXPECT_EQ(stored[2], QJsonValue(noVersion));
    EXPECT_EQ(stored[4], QJsonValue(7));
    EXPECT_EQ(StylePreset::loadAll(store), (QList<StylePreset> { loaded[1] }));
}

TEST_F(StylePresetTest, ANumberJsonCannotHoldStoresNothing)
{
    const StylePreset good = StylePreset::make(QStringLiteral("Good"), store);
    ASSERT_TRUE(StylePreset::saveAll(store, { good }));
    const QJsonValue before = store.storedValue(keys::stylePresets);
    StylePreset bad = StylePreset::make(QStringLiteral("Bad"), store);
    // JSON has no NaN. One such number makes saveAll refuse the whole list, so the array stored
    // earlier stays as it was.
    bad.style.paddingPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(StylePreset::saveAll(store, { good, bad }));
    EXPECT_EQ(store.storedValue(keys::stylePresets), before);
    EXPECT_EQ(StylePreset::loadAll(store), (QList<StylePreset> { good }));
}

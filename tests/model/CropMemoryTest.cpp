/*
 * Tests how the crop in force, kept in the settings as fractions of the window, follows the
 * application being recorded. restoreCrop picks the application, and saveCustomCrop and
 * setCropMargin then write both the crop in force and that application's entry in the cropByApp
 * map. A custom crop and the toolbar cut exclude each other: setting one by these calls turns the
 * other off. currentCrop reads the same settings and settles which of the two applies. The tests
 * share one fixture and often write the settings directly to set up a starting state.
 */
#include "model/CropMemory.h"

#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

namespace {

class CropMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingOptions::registerDefaults(store); }

    RectD storedCrop() const
    {
        return { store.doubleValue(keys::cropX), store.doubleValue(keys::cropY),
            store.doubleValue(keys::cropW), store.doubleValue(keys::cropH) };
    }
    // Goes straight to the settings, so it changes neither the application's remembered crop nor
    // the hideToolbar switch. Tests that need those in a given state must set them themselves.
    void setCrop(const RectD& r, bool enabled = true)
    {
        store.set(keys::customCropEnabled, enabled);
        store.set(keys::cropX, r.x);
        store.set(keys::cropY, r.y);
        store.set(keys::cropW, r.w);
        store.set(keys::cropH, r.h);
    }

    // Construction follows this order: the store needs the folder for its path and crops needs the
    // store.
    QTemporaryDir dir;
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { store };
};

// Compares with a tolerance, since edges worked out from margins and sums such as 0.1 + 0.5 are
// not exact in doubles.
void expectRect(const RectD& actual, const RectD& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-9) << what;
    EXPECT_NEAR(actual.h, expected.h, 1e-9) << what;
}

} // namespace

TEST_F(CropMemoryTest, ChoosingWindowsRestoresEachApplicationsCrop)
{
    // One usable entry and two broken ones: an array with three numbers, and one whose first
    // element is text.
    store.set(keys::cropByApp,
        QJsonObject { { QStringLiteral("app.a"), QJsonArray { 0.1, 0.2, 0.5, 0.6 } },
            { QStringLiteral("app.short"), QJsonArray { 0.1, 0.2, 0.5 } },
            { QStringLiteral("app.text"), QJsonArray { QStringLiteral("0.1"), 0.2, 0.5, 0.6 } } });
    store.set(keys::hideToolbar, true);

    crops.restoreCrop(QStringLiteral("app.a"));
    EXPECT_TRUE(store.boolValue(keys::customCropEnabled));
    expectRect(storedCrop(), { 0.1, 0.2, 0.5, 0.6 }, "remembered");
    // A remembered crop replaces the toolbar cut, so the switch goes off along with the restore.
    EXPECT_FALSE(store.boolValue(keys::hideToolbar));

    // Another window of the same application keeps what is in force, even after edits.
    store.set(keys::cropX, 0.3);
    crops.restoreCrop(QStringLiteral("app.a"));
    EXPECT_EQ(store.doubleValue(keys::cropX), 0.3);
    // A missing or empty id leaves the last application as it was, so coming back to the same one
    // does not count as a change.
    crops.restoreCrop(std::nullopt);
    crops.restoreCrop(QString());
    EXPECT_EQ(crops.lastCropApp(), QStringLiteral("app.a"));

    // An application without a usable memory gets the full window and keeps the toolbar cut.
    for (const char* app : { "app.b", "app.short", "app.text" }) {
        // A crop is put in force before each pass, otherwise the reset to the full window could
        // not be seen.
        setCrop({ 0.2, 0.2, 0.3, 0.3 });
        store.set(keys::hideToolbar, true);
        crops.restoreCrop(QString::fromLatin1(app));
        EXPECT_FALSE(store.boolValue(keys::customCropEnabled)) << app;
        expectRect(storedCrop(), RectD::unit(), app);
        EXPECT_TRUE(store.boolValue(keys::hideToolbar)) << app;
    }
}

TEST_F(CropMemoryTest, SavingRemembersForTheRestoredApplication)
{
    // Without an application the crop still takes effect, but there is no id to remember it under.
    crops.saveCustomCrop({ 0.1, 0.1, 0.5, 0.5 });
    EXPECT_TRUE(store.boolValue(keys::customCropEnabled));
    EXPECT_FALSE(store.hasStoredValue(keys::cropByApp)); // no application chosen yet

    crops.restoreCrop(QStringLiteral("app.a"));
    store.set(keys::hideToolbar, true);
    crops.saveCustomCrop({ 0.25, 0, 0.5, 1 });
    EXPECT_FALSE(store.boolValue(keys::hideToolbar));
    EXPECT_EQ(store.objectValue(keys::cropByApp).value(QLatin1String("app.a")),
        QJsonValue(QJsonArray { 0.25, 0, 0.5, 1 }));

    // Not exactly the whole window, but near enough. Saving it switches the custom crop off and
    // removes the application's entry instead of storing a crop that cuts nearly nothing.
    crops.saveCustomCrop({ 0.001, 0.001, 0.998, 0.998 }); // counts as the full window
    EXPECT_FALSE(store.boolValue(keys::customCropEnabled));
    EXPECT_FALSE(store.objectValue(keys::cropByApp).contains(QLatin1String("app.a")));
}

TEST_F(CropMemoryTest, CurrentCrop)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<RectD> custom;
        bool toolbar;
        double cropTop;
        double height;
        RectD expected;
    };
    // The toolbar cut is cropTop / height: 88 / 800 = 0.11, while 700 / 800 = 0.875 is held at
    // 0.8. A custom crop is clipped to the window first and judged by its size afterwards: 0.99 +
    // 0.021 passes the right edge, leaving a width of 0.01, which is too small. A custom crop that
    // is too small gives way to the toolbar cut if that is on, and to the full window if not.
    const Case cases[] = {
        { "toolbar cut", std::nullopt, true, 88, 800, { 0, 0.11, 1, 0.89 } },
        { "held at 0.8", std::nullopt, true, 700, 800, { 0, 0.8, 1, 0.2 } },
        { "negative", std::nullopt, true, -50, 800, RectD::unit() },
        { "short window", std::nullopt, true, 88, 1, RectD::unit() },
        { "no height", std::nullopt, true, 88, nan, RectD::unit() },
        { "no cut", std::nullopt, false, 88, 800, RectD::unit() },
        { "custom wins", RectD { 0.1, 0.1, 0.5, 0.5 }, true, 88, 800, { 0.1, 0.1, 0.5, 0.5 } },
        { "custom clipped", RectD { 0.5, 0.5, 0.8, 0.8 }, false, 0, 800, { 0.5, 0.5, 0.5, 0.5 } },
        { "tiny custom", RectD { 0.1, 0.1, 0.01, 0.5 }, true, 88, 800, { 0, 0.11, 1, 0.89 } },
        { "sliver once clipped", RectD { 0.99, 0, 0.021, 1 }, false, 0, 800, RectD::unit() },
    };
    for (const Case& c : cases) {
        // A case without a custom crop stores the full window with the switch off.
        setCrop(c.custom.value_or(RectD::unit()), c.custom.has_value());
        store.set(keys::hideToolbar, c.toolbar);
        store.set(keys::cropTopPoints, c.cropTop);
        expectRect(crops.currentCrop(c.height), c.expected, c.what);
    }
}

TEST_F(CropMemoryTest, MarginsKeepAGapAndBecomeTheApplicationsCrop)
{
    crops.restoreCrop(QStringLiteral("app.a"));
    struct Case {
        const char* what;
        RectD start;
        CropEdge edge;
        double points;
        RectD expected;
    };
    // Margins are in points of an 800 × 600 window, and the opposite edge stays where it is. A
    // margin that would come too close stops 0.06 short of it: with the bottom at 0.8, the top
    // stops at 0.74. A bottom margin of 590 would put that edge at 10 / 600, above the top at 0.5,
    // so it is held at 0.56. A left margin of -100 becomes 0, and the width grows from 0.5 to 0.7.
    const Case cases[] = {
        { "top", RectD::unit(), CropEdge::top, 500, { 0, 500.0 / 600, 1, 1 - 500.0 / 600 } },
        { "top stops at the gap", { 0, 0, 1, 0.8 }, CropEdge::top, 500, { 0, 0.74, 1, 0.06 } },
        { "right at 0", { 0.1, 0.1, 0.5, 0.5 }, CropEdge::right, 0, { 0.1, 0.1, 0.9, 0.5 } },
        { "left", { 0.1, 0.1, 0.5, 0.5 }, CropEdge::left, 80, { 0.1, 0.1, 0.5, 0.5 } },
        { "bottom past the top", { 0, 0.5, 1, 0.5 }, CropEdge::bottom, 590, { 0, 0.5, 1, 0.06 } },
        { "negative margin clamps", { 0.2, 0.2, 0.5, 0.5 }, CropEdge::left, -100, { 0, 0.2, 0.7, 0.5 } },
    };
    for (const Case& c : cases) {
        // A full starting crop is stored with the custom switch off.
        setCrop(c.start, !isFullCrop(c.start));
        crops.setCropMargin(c.edge, c.points, 800, 600);
        expectRect(storedCrop(), c.expected, c.what);
        const QJsonArray remembered
            = store.objectValue(keys::cropByApp).value(QLatin1String("app.a")).toArray();
        if (isFullCrop(c.expected))
            EXPECT_TRUE(remembered.isEmpty()) << c.what;
        else
            EXPECT_NEAR(remembered.at(0).toDouble(), c.expected.x, 1e-9) << c.what;
    }

    // A side margin while the toolbar cut is on keeps its top as a custom crop.
    setCrop(RectD::unit(), false);
    store.set(keys::hideToolbar, true);
    store.set(keys::cropTopPoints, 60.0);
    // The cut of 60 / 600 = 0.1 is the starting top, and the new left margin is 80 / 800 = 0.1.
    // Starting from the full window instead would bring the toolbar back into the picture.
    crops.setCropMargin(CropEdge::left, 80, 800, 600);
    expectRect(storedCrop(), { 0.1, 0.1, 0.9, 0.9 }, "toolbar cut");
    EXPECT_TRUE(store.boolValue(keys::customCropEnabled));
    EXPECT_FALSE(store.boolValue(keys::hideToolbar));

    // A window too small to measure changes nothing.
    const QJsonValue before = store.storedValue(keys::cropX);
    // A width of 1 and a height that is not a number are each enough to refuse, even though the
    // top margin depends on the height alone.
    crops.setCropMargin(CropEdge::top, 10, 1, 600);
    crops.setCropMargin(CropEdge::top, 10, 800, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(store.storedValue(keys::cropX), before);
}

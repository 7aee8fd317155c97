/*
 * Checks the link between settings keys and option controls in both directions, against a real
 * store kept in a temporary file. Clicks must reach the store, and changes in the store must reach
 * the controls without setting off another write.
 */
#include "model/RecordingChoices.h"
#include "model/RecordingOptions.h"
#include "model/SettingBinding.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "ui/Motion.h"
#include "ui/SegmentedPicker.h"
#include "ui/ToggleSwitch.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::ui;

// The kit's option controls bind straight to a settings key: a click writes once, a change
// from elsewhere shows without writing back.
TEST(KitBinding, PickerAndSwitchFollowTheirKeys)
{
    // Without motion the knob stands at its end position as soon as the value changes, so it can
    // be read without waiting.
    motion::setEnabled(false);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    RecordingOptions::registerDefaults(store);
    const QString codecKey = QLatin1String(keys::videoCodec);
    const QString countdownKey = QLatin1String(keys::countdownEnabled);

    SegmentedPicker codec;
    codec.setSegments({ { QStringLiteral("H.264"), {}, {} }, { QStringLiteral("HEVC"), {}, {} } });
    ToggleSwitch countdown(QStringLiteral("Countdown"));
    // The picker knows only positions and the store only words; the conversion maps index 1 to
    // "hevc" and "h264" back to index 0.
    bindSetting(store, codecKey, &codec, "currentIndex", choiceIndexConversion<VideoCodec>(keys::videoCodec));
    bindSetting(store, countdownKey, &countdown, "checked");
    codec.show();
    countdown.show();
    EXPECT_EQ(codec.currentIndex(), 0);
    EXPECT_TRUE(countdown.isChecked());

    // Attached after the binding, so it counts just two clicks and two direct sets: 2, then 4. A
    // control writing back would push it higher.
    QSignalSpy writes(&store, &SettingsStore::changed);
    QTest::mouseClick(codec.segmentButton(1), Qt::LeftButton);
    QTest::mouseClick(&countdown, Qt::LeftButton);
    EXPECT_EQ(store.storedValue(codecKey), QJsonValue(QStringLiteral("hevc")));
    EXPECT_EQ(store.storedValue(countdownKey), QJsonValue(false));
    EXPECT_EQ(writes.count(), 2);

    store.set(codecKey, QStringLiteral("h264"));
    store.set(countdownKey, true);
    EXPECT_EQ(codec.currentIndex(), 0);
    EXPECT_TRUE(countdown.isChecked());
    EXPECT_EQ(countdown.knobPosition(), 1.0);
    EXPECT_EQ(writes.count(), 4) << "no write back from the refresh";
    motion::setEnabled(true);
}

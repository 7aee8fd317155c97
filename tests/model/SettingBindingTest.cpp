/*
 * Checks the two-way link that bindSetting makes between a widget property and a settings key.
 * Binding first shows the stored value or its default; after that an edit in the widget is written
 * to the store, and a change in the store is shown in the widget. Combo boxes add a conversion
 * between their index and the stored name or number. The link has to end quietly when either side
 * is destroyed first.
 */
#include "model/SettingBinding.h"

#include "model/RecordingChoices.h"
#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace bastovin;

TEST(SettingBinding, ControlsShowWriteAndFollowTheirKey)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    RecordingOptions::registerDefaults(store);

    QCheckBox countdown;
    QDoubleSpinBox padding;
    // Range and items are set before binding, because a spin box clamps the value it is given and
    // an empty combo box cannot hold index 0.
    padding.setRange(0, 30);
    QLineEdit mic;
    QComboBox codec;
    codec.addItems({ QStringLiteral("H.264"), QStringLiteral("HEVC") });
    bindSetting(store, keys::countdownEnabled, &countdown, "checked");
    bindSetting(store, keys::stylePadding, &padding, "value");
    bindSetting(store, keys::micDeviceID, &mic, "text");
    bindSetting(store, keys::videoCodec, &codec, "currentIndex", choiceIndexConversion<VideoCodec>(keys::videoCodec));

    // Registered defaults show without anything stored.
    EXPECT_TRUE(countdown.isChecked());
    EXPECT_EQ(padding.value(), 8.0);
    EXPECT_EQ(codec.currentIndex(), 0);
    // Showing a default must not store it, or later changes to the default would no longer reach
    // the user.
    EXPECT_FALSE(store.hasStoredValue(keys::countdownEnabled));

    // Edits are written at once, with the key's own type.
    QSignalSpy changed(&store, &SettingsStore::changed);
    countdown.setChecked(false);
    padding.setValue(12.5);
    codec.setCurrentIndex(1);
    mic.setText(QStringLiteral("alsa_input.usb"));
    EXPECT_EQ(store.storedValue(keys::countdownEnabled), QJsonValue(false));
    EXPECT_EQ(store.storedValue(keys::stylePadding), QJsonValue(12.5));
    EXPECT_EQ(store.storedValue(keys::videoCodec), QJsonValue(QStringLiteral("hevc")));
    EXPECT_EQ(store.stringValue(keys::micDeviceID), QStringLiteral("alsa_input.usb"));
    EXPECT_EQ(changed.count(), 4); // one write per edit, no echo from the refresh

    // A change from elsewhere shows; an unknown stored choice shows the fallback.
    store.set(keys::countdownEnabled, true);
    // The combo box stood at HEVC, index 1, so falling back to 0 proves that it was refreshed.
    store.set(keys::videoCodec, QStringLiteral("av1"));
    EXPECT_TRUE(countdown.isChecked());
    EXPECT_EQ(codec.currentIndex(), 0);
    store.remove(keys::stylePadding);
    EXPECT_EQ(padding.value(), 8.0);
}

TEST(SettingBinding, EndsWithTheControlOrTheStore)
{
    QTemporaryDir dir;
    // Both ends live in pointers so that the test can destroy them in either order.
    auto store = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")));
    RecordingOptions::registerDefaults(*store);
    auto box = std::make_unique<QCheckBox>();
    bindSetting(*store, keys::showClicks, box.get(), "checked");
    box.reset();
    store->set(keys::showClicks, true); // no control left to refresh

    QCheckBox other;
    bindSetting(*store, keys::showClicks, &other, "checked");
    // Matters for the last step: the box starts checked, so unchecking it is a real change that
    // emits a signal.
    EXPECT_TRUE(other.isChecked());
    store.reset();
    other.setChecked(false); // no store left to write to
}

TEST(SettingBinding, ANumberStoredChoiceReadsAndWritesItsNumber)
{
    // The frame rate is stored as 30 or 60, not as the name of its case.
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    RecordingOptions::registerDefaults(store);
    QComboBox rate;
    rate.addItems({ QStringLiteral("30 fps"), QStringLiteral("60 fps") });
    // Stored before binding, so index 1 must come from the first read and not from a later change
    // signal.
    store.set(keys::frameRate, 60);
    bindSetting(store, keys::frameRate, &rate, "currentIndex", choiceIndexConversion<FrameRateOption>(keys::frameRate));
    EXPECT_EQ(rate.currentIndex(), 1);

    rate.setCurrentIndex(0);
    EXPECT_EQ(store.storedValue(keys::frameRate), QJsonValue(30));
    rate.setCurrentIndex(1);
    EXPECT_EQ(store.storedValue(keys::frameRate), QJsonValue(60));
    EXPECT_EQ(RecordingOptions::load(store).fps, 60);

    // A number that is no choice, or a name, shows the default (30).
    for (const QJsonValue& stored : { QJsonValue(45), QJsonValue(QStringLiteral("fps60")) }) {
        // Moves the box to index 1 first; otherwise it could already be at 0 and the fallback
        // would prove nothing.
        store.set(keys::frameRate, 60);
        store.set(keys::frameRate, stored);
        EXPECT_EQ(rate.currentIndex(), 0) << stored.toVariant().toString().toStdString();
    }
    store.remove(keys::frameRate);
    EXPECT_EQ(rate.currentIndex(), 0);
    EXPECT_EQ(store.choice<FrameRateOption>(keys::frameRate), FrameRateOption::fps30);
}

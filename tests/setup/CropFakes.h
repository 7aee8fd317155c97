#pragma once

// The settings the crop screens' tests run over: a store of the test's own with the program's
// defaults, and the crop memory on it.

#include "model/CropMemory.h"
#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QTemporaryDir>

namespace bastovin::setup::testing {

struct CropSettings {
    CropSettings() { RecordingOptions::registerDefaults(store); }

    // Makes `crop` the custom crop in force.
    void storeCrop(const RectD& crop)
    {
        store.set(keys::customCropEnabled, true);
        store.set(keys::cropX, crop.x);
        store.set(keys::cropY, crop.y);
        store.set(keys::cropW, crop.w);
        store.set(keys::cropH, crop.h);
    }

    RectD storedCrop() const
    {
        return { store.doubleValue(keys::cropX), store.doubleValue(keys::cropY), store.doubleValue(keys::cropW),
            store.doubleValue(keys::cropH) };
    }

    QTemporaryDir dir;
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { store };
};

} // namespace bastovin::setup::testing

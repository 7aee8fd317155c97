#pragma once

// The recorder model as the program builds it, over the real desktop and engine, with its
// settings and save folder in a temporary folder: for tests on the test desktop.

#include "common/Fixtures.h"
#include "model/CropMemory.h"
#include "model/RecordingOptions.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderViewModel.h"

#include <QDir>
#include <QJsonValue>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace bastovin::test {

struct DesktopRecorder {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { settings };
    PathBookmarks bookmarks;
    SaveFolder saveFolder { settings, bookmarks, folder.filePath(QStringLiteral("Recordings")), folder.path() };
    std::unique_ptr<PermissionService> permissions = PermissionService::forDesktop();
    std::unique_ptr<RecorderViewModel> model;
    int finishedHooks = 0;

    // Counts down nothing, records no sound unless told.
    explicit DesktopRecorder(NotificationCenter* notifications = nullptr)
    {
        RecordingOptions::registerDefaults(settings);
        settings.set(QLatin1String(keys::countdownEnabled), false);
        settings.set(QLatin1String(keys::qualityPreset), QStringLiteral("p720"));
        model = std::make_unique<RecorderViewModel>(
            *permissions, RecorderSeams::forDesktop(settings, crops, saveFolder, notifications));
        model->setOnRecordingFinished([this] { ++finishedHooks; });
    }

    void set(QLatin1StringView key, const QJsonValue& value) { settings.set(key, value); }

    // Lists the desktop's windows and picks the one with `id`; false when it is not listed.
    bool pick(quint32 id)
    {
        test::await(model->refreshWindows());
        for (const CaptureWindow& window : model->windows()) {
            if (window.id == id) {
                model->pickWindow(window);
                return true;
            }
        }
        return false;
    }

    // Picks the window with `id` and starts recording it; true once it records.
    bool record(quint32 id)
    {
        if (!pick(id))
            return false;
        test::await(model->start());
        return model->state() == RecorderState::recording();
    }

    // The files in the save folder.
    QStringList recordings() const
    {
        return QDir(saveFolder.defaultFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    // Waits until the recording has run for `seconds` of recorded time.
    bool recordFor(double seconds, int timeoutMs = 30000)
    {
        const double until = model->elapsed() + seconds;
        return waitUntil([&] { return model->elapsed() >= until; }, timeoutMs);
    }
};

} // namespace bastovin::test

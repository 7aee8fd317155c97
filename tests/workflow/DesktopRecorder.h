#pragma once

// The recorder model as the program builds it, over the real desktop and engine, with its
// settings and save folder in a temporary folder: for tests on the test desktop.

#include "common/Fixtures.h"
#include "common/WorkflowFakes.h"
#include "model/CropMemory.h"
#include "model/RecordingOptions.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "workflow/PermissionProbes.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/Relaunch.h"
#include "workflow/SettingsLinks.h"
#include "workflow/RecorderWindows.h"

#include <QDir>
#include <QJsonValue>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>

namespace bastovin::test {

struct DesktopRecorder {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { settings };
    PathBookmarks bookmarks;
    SaveFolder saveFolder { settings, bookmarks, folder.filePath(QStringLiteral("Recordings")), folder.path() };
    // The desktop's own probes, except that the sound server gets as long as it needs to
    // answer: on a loaded machine it may take more than the program's second.
    std::unique_ptr<PermissionService> permissions = std::make_unique<PermissionService>(
        std::make_shared<SystemPermissionProbes>(QStringLiteral("/dev"), std::chrono::seconds(60)),
        std::make_shared<FakeOpener>(), std::make_shared<SuccessorRelauncher>(nullptr));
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
        test::await(model->catalogue().refreshWindows());
        for (const CaptureWindow& window : model->catalogue().windows()) {
            if (window.id == id) {
                model->catalogue().pickWindow(window);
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

    // Waits until the recording has its first frame, then for `seconds` of recorded time more.
    // (The recorder's time runs from the start; on a busy machine the first frame may come
    // after seconds of it, and a recording without one keeps no file.)
    bool recordFor(double seconds, int timeoutMs = 30000)
    {
        if (!waitUntil([&] { return RecorderTestAccess::hasFirstFrame(*model); }, timeoutMs))
            return false;
        const double until = model->elapsed() + seconds;
        return waitUntil([&] { return model->elapsed() >= until; }, timeoutMs);
    }
};

} // namespace bastovin::test

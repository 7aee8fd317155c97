#pragma once

#include "model/AppCategory.h"
#include "model/DiskSpace.h"
#include "platform/FolderWork.h"
#include "platform/browser/ITabService.h"
#include "workflow/Clock.h"
#include "workflow/DesktopActions.h"
#include "workflow/ICountdownOverlay.h"
#include "workflow/RecordingParts.h"
#include "workflow/WindowSource.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace bastovin {

class CropMemory;
class NotificationCenter;
class SaveFolder;
class SettingsStore;

// Everything the recorder model reaches outside itself, handed in at creation so tests can
// replace any of it. The settings store, the crop memory and the save folder belong to the
// application model and outlive the recorder.
struct RecorderSeams {
    SettingsStore* settings = nullptr;
    CropMemory* crops = nullptr;
    SaveFolder* saveFolder = nullptr;

    std::shared_ptr<IClock> clock;
    std::shared_ptr<IWindowSource> windowSource;
    std::shared_ptr<IDeviceCatalog> devices;
    std::shared_ptr<browser::ITabService> tabs;
    std::shared_ptr<ICountdownOverlay> countdown;
    // The category of an application id, memoised for the process.
    std::function<AppCategory(const QString& applicationId)> categoryOf;
    // Whether this program is the active application (the periodic refresh runs only then).
    std::function<bool()> isApplicationActive;
    // The save folder's disk. The recorder calls these, like the save folder's bookmarks, off
    // the main thread (a network folder may stop answering), and takes a folder whose answer
    // does not come within `folderAnswerLimit` as unavailable.
    // The capacity of the volume that holds a folder; no value when it cannot be read.
    std::function<std::optional<DiskSpace>(const QString& folder)> diskSpace;
    // The size of a file; no value when it cannot be read.
    std::function<std::optional<qint64>(const QString& path)> fileSize;
    std::chrono::milliseconds folderAnswerLimit = kFolderAnswerLimit;

    // The session of one recording, made by the start.
    RecordingSessionFactory makeSession;
    // Starts the window's application or system sound while the countdown runs, for the
    // session to take over; none starts the sound with the session.
    std::function<std::shared_ptr<EarlySound>(const CaptureWindow& window, AudioMode audioMode)> startEarlySound;
    // The date and time a recording's file is named after; none: the system's.
    std::function<QDateTime()> currentDate;
    // The stored background picture of this version, for a frame that shows it; null when
    // there is none.
    std::function<QImage(int version)> backgroundPicture;

    // The desktop around a recording; an empty one is skipped.
    std::shared_ptr<IWindowActivator> activator;
    std::shared_ptr<INotifier> notifier;
    std::shared_ptr<IClipboard> clipboard;

    // The real desktop: the X server, the sound server, the video devices, the engine, the
    // clipboard. The saved-recording notification goes through `notifications`, the program's
    // one center (whoever listens to its clicks opens the file); none posts nothing. The
    // countdown badge is a screen: the program hands it in.
    static RecorderSeams forDesktop(SettingsStore& settings, CropMemory& crops, SaveFolder& saveFolder,
        NotificationCenter* notifications = nullptr);
};

} // namespace bastovin

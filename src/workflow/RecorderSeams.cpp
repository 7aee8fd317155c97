/*
 * Assembles the recorder's surroundings for the real desktop, filling one struct with shared
 * services, plain functions and small lambdas. The settings, crops and save folder are borrowed as
 * raw pointers, while the services made here are held by shared pointers. The countdown and the
 * date source stay empty: the program hands in the first, and the system's time serves for the
 * second.
 */
#include "workflow/RecorderSeams.h"

#include "engine/EarlySound.h"
#include "model/BackgroundImageStore.h"
#include "platform/browser/ChromeTabService.h"
#include "platform/desktop/AppCategories.h"
#include "platform/desktop/VolumeCapacity.h"
#include "workflow/DesktopClipboard.h"
#include "workflow/DesktopNotifier.h"
#include "workflow/DesktopWindowActivator.h"
#include "workflow/EngineAdapters.h"

#include <QGuiApplication>

namespace bastovin {

RecorderSeams RecorderSeams::forDesktop(
    SettingsStore& settings, CropMemory& crops, SaveFolder& saveFolder, NotificationCenter* notifications)
{
    RecorderSeams seams;
    seams.settings = &settings;
    seams.crops = &crops;
    seams.saveFolder = &saveFolder;
    seams.clock = std::make_shared<SteadyClock>();
    seams.windowSource = std::make_shared<EngineWindowSource>();
    seams.devices = std::make_shared<EngineDeviceCatalog>();
    seams.tabs = std::make_shared<browser::ChromeTabService>();
    seams.categoryOf = &cachedAppCategory;
    seams.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    seams.diskSpace = &diskSpaceFor;
    seams.fileSize = &fileSizeAt;
    seams.makeSession = EngineRecordingSession::factory();
    seams.startEarlySound = [](const CaptureWindow& window, AudioMode audioMode) {
        return EarlySound::start(window, audioMode);
    };
    // Captures the settings by reference, so they must outlive every copy of this function.
    seams.backgroundPicture = [&settings](int version) { return BackgroundImageStore(settings).cachedImage(version); };
    seams.activator = std::make_shared<DesktopWindowActivator>();
    // The center is optional and is dereferenced here; without one the notifier stays null.
    if (notifications)
        seams.notifier = std::make_shared<DesktopNotifier>(*notifications);
    seams.clipboard = std::make_shared<DesktopClipboard>();
    return seams;
}

} // namespace bastovin

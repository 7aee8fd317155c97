#include "workflow/RecorderSeams.h"

#include "platform/browser/ChromeTabService.h"
#include "platform/desktop/AppCategories.h"
#include "platform/desktop/VolumeCapacity.h"
#include "workflow/EngineAdapters.h"

#include <QGuiApplication>

namespace bastovin {

RecorderSeams RecorderSeams::forDesktop(SettingsStore& settings, CropMemory& crops, SaveFolder& saveFolder)
{
    RecorderSeams seams;
    seams.settings = &settings;
    seams.crops = &crops;
    seams.saveFolder = &saveFolder;
    seams.clock = std::make_shared<SteadyClock>();
    seams.windowSource = std::make_shared<EngineWindowSource>();
    seams.devices = std::make_shared<EngineDeviceCatalog>();
    seams.tabs = std::make_shared<browser::ChromeTabService>();
    seams.countdown = std::make_shared<CountdownOverlay>();
    seams.categoryOf = &cachedAppCategory;
    seams.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    seams.diskSpace = &diskSpaceFor;
    seams.makeWriter = [](const WriterConfiguration& config) -> std::shared_ptr<IWriter> {
        return EngineWriter::create(config);
    };
    seams.makeCapture = []() -> std::shared_ptr<ICaptureStream> { return std::make_shared<EngineCaptureStream>(); };
    seams.makeMicrophone = []() -> std::shared_ptr<IMicrophone> { return std::make_shared<EngineMicrophone>(); };
    seams.makeCamera = []() -> std::shared_ptr<ICamera> { return std::make_shared<EngineCamera>(); };
    seams.makeTracker = [] { return InteractionTracker::create(); };
    return seams;
}

} // namespace bastovin

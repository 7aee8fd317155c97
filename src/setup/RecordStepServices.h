#pragma once

#include "engine/CameraService.h"
#include "model/Geometry.h"
#include "model/RecordingChoices.h"
#include "setup/CropEditorSheet.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {
class AppShell;
class BackgroundImageStore;
class CropMemory;
class ImageChooser;
class RecorderViewModel;
class SettingsStore;
struct CaptureWindow;
} // namespace bastovin

class QWidget;

namespace bastovin::setup {

class AreaSelector;

// What the record step works with, handed in by whoever builds it (the shell, a test, the
// screenshot gallery). The recorder, the settings and the crop memory are required and outlive
// the step; every other member may be left empty, and the step then leaves out what needs it.
struct RecordStepServices {
    RecorderViewModel* recorder = nullptr;
    SettingsStore* settings = nullptr;
    CropMemory* crops = nullptr;
    // Plays a finished recording and brings the main window forward.
    AppShell* shell = nullptr;
    // The frame style's background picture: shown in the preview and chosen on the Frame tab.
    BackgroundImageStore* backgroundImages = nullptr;
    ImageChooser* imageChooser = nullptr;

    // Shows a finished recording in the file manager.
    std::function<void(const QString& path)> revealFile;
    // The keys of the start/stop hot key as the desktop writes them ("Ctrl+Alt+R").
    std::function<QString(HotKeyChoice)> hotKeyLabel;
    // The cameras now attached, the default first.
    std::function<std::vector<CameraService::Device>()> cameras;
    // Lets the user draw the recorded area over the window; no value when cancelled or when a
    // selection already runs.
    std::function<QCoro::Task<std::optional<RectD>>(const CaptureWindow& window)> selectArea;
    // Opens the crop editor for the window with its picture (maybe null), window-modal over
    // `over`.
    std::function<void(const CaptureWindow& window, const QImage& picture, QWidget* over)> openCropEditor;

    // Draws areas with the program's one area selector and edits them in the crop editor.
    void useCropTools(AreaSelector& selector, CropEditorServices editor);
};

} // namespace bastovin::setup

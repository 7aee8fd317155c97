#pragma once

#include "model/CaptureWindow.h"
#include "model/Geometry.h"

#include <QDialog>
#include <QImage>
#include <memory>

class QPushButton;

namespace bastovin {
class CropMemory;
class IWindowSource;
class SettingsStore;
} // namespace bastovin

namespace bastovin::ui {
class AnimatedValue;
}

namespace bastovin::setup {

class CropBoxOverlay;
class CropCanvas;

// What the editor reads and writes: the settings (the toolbar's height for "Below toolbar"),
// the crop memory (the crop in force to start from; Apply stores the box through it) and the
// window source that takes the window's snapshot (none: the first picture stays). They
// belong to the application and outlive the editor.
struct CropEditorServices {
    SettingsStore* settings = nullptr;
    CropMemory* crops = nullptr;
    std::shared_ptr<IWindowSource> windows;
};

// The crop editor: a window-modal dialog over the window's snapshot with the crop box on it,
// the aspect and preset buttons, "Cancel" (Escape) and "Apply Crop" (Return). Nothing is
// stored until "Apply Crop", which stores the box as the custom crop (the full window clears
// it).
class CropEditorSheet : public QDialog {
    Q_OBJECT
public:
    // `initialImage` shows until the snapshot arrives (the window's thumbnail; may be null).
    CropEditorSheet(CaptureWindow window, const QImage& initialImage, CropEditorServices services,
        QWidget* parent = nullptr);

    // Opens a new editor window-modal over `parent`'s window; it deletes itself once closed.
    static CropEditorSheet* present(const CaptureWindow& window, const QImage& initialImage,
        CropEditorServices services, QWidget* parent);

    RectD crop() const;
    CropBoxOverlay* overlay() const;
    CropCanvas* canvas() const { return canvas_; }

    // The preset row's actions; they only move the box.
    void chooseAspect(double ratio);
    void chooseBelowToolbar();
    void chooseFullWindow();
    // Stores the box and closes.
    void apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildPresetRow();
    QWidget* buildFooter();
    void animateTo(const RectD& target);
    void stopAnimation();
    void takeSnapshot();

    CaptureWindow window_;
    CropEditorServices services_;
    CropCanvas* canvas_;
    QPushButton* applyButton_ = nullptr;
    ui::AnimatedValue* motion_;
    RectD from_;
    RectD to_;
    bool snapshotAsked_ = false;
};

} // namespace bastovin::setup

#pragma once

#include "setup/RecordStepServices.h"

#include <QWidget>

class QCheckBox;
class QAbstractButton;
class QComboBox;

namespace bastovin::ui {
class SegmentedPicker;
}

namespace bastovin::setup {

class DevicePicker;

// The Capture tab: quality, frame rate, sound, the microphone and its device, the cursor,
// click and keystroke overlays and the countdown. Every control is bound to its setting.
// Turning the microphone on (from anywhere) asks for it; turning keystrokes on reads again
// whether keys can be seen, and a hint says when they cannot.
class CaptureTab : public QWidget {
    Q_OBJECT
public:
    explicit CaptureTab(RecordStepServices services, QWidget* parent = nullptr);

    // Everything below the heading; disabled unless the recorder is idle.
    QWidget* controls() const { return controls_; }
    QComboBox* qualityPicker() const { return quality_; }
    ui::SegmentedPicker* frameRatePicker() const { return frameRate_; }
    QComboBox* audioPicker() const { return audio_; }
    QCheckBox* microphoneBox() const { return microphone_; }
    QWidget* deviceRow() const { return deviceRow_; }
    DevicePicker* devicePicker() const { return device_; }
    QCheckBox* overlayBox(int index) const { return overlays_[index]; }
    QWidget* keystrokeHint() const { return hint_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void listMicrophones();

    RecordStepServices services_;
    QWidget* controls_;
    QComboBox* quality_;
    ui::SegmentedPicker* frameRate_;
    QComboBox* audio_;
    QCheckBox* microphone_;
    QWidget* deviceRow_;
    DevicePicker* device_;
    QCheckBox* overlays_[5] {};
    QWidget* hint_;
};

// The Camera tab: the webcam bubble on or off, which camera, its size, its corner and whether
// it is mirrored. Turning it on (from anywhere) lists the cameras and asks for the camera.
class CameraTab : public QWidget {
    Q_OBJECT
public:
    explicit CameraTab(RecordStepServices services, QWidget* parent = nullptr);

    QAbstractButton* webcamSwitch() const { return switch_; }
    QWidget* details() const { return details_; }
    DevicePicker* cameraPicker() const { return camera_; }
    ui::SegmentedPicker* sizePicker() const { return size_; }
    QAbstractButton* cornerButton(int index) const { return corners_[index]; }
    QCheckBox* mirrorBox() const { return mirror_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void listCameras();

    RecordStepServices services_;
    QAbstractButton* switch_;
    QWidget* details_;
    DevicePicker* camera_;
    ui::SegmentedPicker* size_;
    QAbstractButton* corners_[4] {};
    QCheckBox* mirror_;
};

} // namespace bastovin::setup

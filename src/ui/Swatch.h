#pragma once

#include "model/FrameStyle.h"

#include <QAbstractButton>

namespace bastovin {
class BackgroundImageStore;
class SettingsStore;
}

namespace bastovin::ui {

// One background swatch: the preset's gradient (the custom one's stored colours, the picture
// when there is one), a symbol for the picture and the custom colours, and an accent ring when
// it is the chosen background. Checkable; the page gives it its name.
class Swatch : public QAbstractButton {
public:
    // `images` may be null (no stored picture to show).
    Swatch(BackgroundPreset preset, const SettingsStore& settings, BackgroundImageStore* images, QWidget* parent);

    QSize sizeHint() const override { return { 56, 26 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BackgroundPreset preset_;
    const SettingsStore& settings_;
    BackgroundImageStore* images_;
};

} // namespace bastovin::ui

#pragma once

#include "model/FrameStyle.h"
#include "model/Geometry.h"
#include "model/RecordingOptions.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace bastovin::setup {

// What the styled preview shows: the chosen window's picture in the frame the next recording
// draws around it, from the settings as they are now.
struct PreviewInputs {
    QImage thumbnail; // the window's picture (any size; it is cropped in proportion)
    SizeD window; // the window's frame, in points
    RecordingOptions options; // style, top cut, custom crop, webcam, quality
    QString title; // shown in a drawn title bar
    QImage backgroundPicture; // the stored background picture, for the picture background

    bool sameAs(const PreviewInputs& other) const;
};

// The frame laid out by the engine's own rules for this window (one pixel per point before the
// output size is applied), and the part of the thumbnail the recording would show.
struct PreviewGeometry {
    FrameLayout layout;
    std::optional<QRect> thumbnailCrop; // none: the thumbnail is drawn whole
};
PreviewGeometry previewGeometry(const PreviewInputs& inputs);

// A layout with every length multiplied by `factor`.
FrameLayout scaledLayout(const FrameLayout& layout, double factor);

// The largest rectangle of `aspect`'s proportions inside `space`, centred.
QRectF fittedRect(SizeD aspect, const QRectF& space);

// The preview drawn into an image of at most `pixels`, keeping the frame's proportions: the
// engine's style layers (background, shadow, rounded card, border, title bar) at that size, the
// window's picture filling the card's content (cropped as recorded, then aspect-filled), and a
// placeholder where the webcam bubble will sit. A null image for an empty size.
QImage renderStyledPreview(const PreviewInputs& inputs, QSize pixels);

// The preview as a widget: the drawing fitted into the widget, corners rounded, redrawn only
// when the inputs or the size change.
class StyledPreview : public QWidget {
    Q_OBJECT
public:
    explicit StyledPreview(QWidget* parent = nullptr);
    void setInputs(const PreviewInputs& inputs);
    const PreviewInputs& inputs() const { return inputs_; }
    // Where the drawing sits in the widget.
    QRectF drawingRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PreviewInputs inputs_;
    QImage cache_;
};

} // namespace bastovin::setup

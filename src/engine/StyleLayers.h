#pragma once

#include "engine/OverlayRenderer.h"
#include "model/FrameStyle.h"

#include <QImage>
#include <QString>
#include <optional>

namespace bastovin {

// Everything of the decorative frame that stays the same for a whole recording, drawn once
// before the first frame, in canvas pixels with a top-left origin: the background (gradient or
// picture, with the card's shadow and the card filled black when there is a shadow), the mask of
// the rounded card, the optional border ring and the optional title bar. Immutable once built.
struct StyleLayers {
    QImage background; // canvas-sized, opaque, premultiplied ARGB32
    QImage mask; // canvas-sized, Alpha8: opaque inside the rounded card
    std::optional<QImage> border; // canvas-sized, premultiplied ARGB32
    std::optional<OverlayImage> titleBar; // as large as the bar, placed at the card's top

    // `title` is the window's title at the start; it does not follow later changes. `picture` is
    // the stored background picture, used when the style's background is the picture. Nothing
    // when the canvas is absurd or its memory cannot be had; the compositor then draws on black.
    static std::optional<StyleLayers> build(
        const FrameLayout& layout, const FrameStyle& style, const QString& title, const QImage& picture = {});

    // The title bar of a card `width` pixels wide and `height` high (both already whole).
    static QImage titleBarImage(
        int width, int height, double unit, TitleBarStyle style, const QString& title);
};

} // namespace bastovin

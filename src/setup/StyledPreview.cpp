/*
 * Turns the window's picture and the recording settings into one flat image and paints it in a
 * widget. The frame is laid out at one pixel per point, fitted into the requested pixels and
 * scaled, then background, masked picture, title bar and border are stacked in that order. The
 * widget keeps the result in cache_: setInputs empties it when something differs, and paintEvent
 * fills it again when it is null or more than a pixel off in size. The widget's drawing rectangle
 * comes from the same layout and fitting, so it shares the image's proportions.
 */
#include "setup/StyledPreview.h"

#include "engine/CompositorGeometry.h"
#include "engine/DropShadow.h"
#include "engine/RecordingGeometry.h"
#include "engine/StyleLayers.h"
#include "setup/RecordStepTexts.h"
#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace bastovin::setup {

namespace {

// The rounded corners of the whole drawing, in widget pixels.
constexpr qreal kOuterRadius = 10;

// The part of `image` that fills `target` keeping its proportions (centred, the rest cut off).
QRectF aspectFillSource(QSizeF image, QSizeF target)
{
    // With no area on either side there is no ratio to take, so the whole image is the source and
    // nothing below divides by zero.
    if (image.isEmpty() || target.isEmpty())
        return { QPointF(0, 0), image };
    // The larger ratio makes the image cover the target in both directions. A 400×300 image for a
    // 200×100 target gives k = max(0.5, 0.33) = 0.5, so 400×200 of it is used, starting at (0,
    // 50).
    const qreal k = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(target.width() / k, target.height() / k);
    return { QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown };
}

void drawWebcamPlaceholder(QPainter& p, const RectD& bubble, double unit)
{
    const QRectF r = bubble.toQRectF();
    if (r.width() < 1)
        return;
    QPainterPath circle;
    circle.addEllipse(r);
    // The box leaves 12 units around the circle but 18 below, because the shadow is shifted down
    // by 3 units.
    const QRect box = r.adjusted(-12 * unit, -12 * unit, 12 * unit, 18 * unit).toAlignedRect();
    const QImage shadow = dropShadow(circle, box, QPointF(0, 3 * unit), 6 * unit, QColor::fromRgbF(0, 0, 0, 0.4f));
    if (!shadow.isNull())
        p.drawImage(box.topLeft(), shadow);
    p.fillPath(circle, QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    const qreal glyph = 0.45 * r.width();
    ui::icons::paint(p, ui::Icon::personFill,
        QRectF(r.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), QColor::fromRgbF(1, 1, 1, 0.85f));
    // A pen draws half its width on either side of the path, so the ellipse is inset by half the
    // ring to stay inside the bubble. The ring is at least one pixel wide, however small the
    // preview.
    const qreal ring = std::max(3 * unit, 1.0);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), ring));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

} // namespace

bool PreviewInputs::sameAs(const PreviewInputs& other) const
{
    // Images are compared by cache key, not by pixels, which is cheap enough for repeated calls.
    // Equal pictures loaded separately count as different and cost one extra redraw.
    return thumbnail.cacheKey() == other.thumbnail.cacheKey() && window == other.window
        && options == other.options && title == other.title
        && backgroundPicture.cacheKey() == other.backgroundPicture.cacheKey();
}

PreviewGeometry previewGeometry(const PreviewInputs& inputs)
{
    CaptureService::Target target;
    // At least one point each way, so an empty window frame still gives a layout and the division
    // by pointWidth below is defined.
    target.pointWidth = std::max(inputs.window.w, 1.0);
    target.pointHeight = std::max(inputs.window.h, 1.0);
    target.scale = 1;
    const RecordedArea area = recordedArea(target, inputs.options);
    PreviewGeometry geometry;
    geometry.layout = frameLayout(inputs.options, area, 1);
    if (!inputs.thumbnail.isNull()) {
        // The thumbnail may have any resolution: one 800 pixels wide for a window of 1600 points
        // gives 0.5 pixels per point.
        const double pixelsPerPoint = inputs.thumbnail.width() / target.pointWidth;
        geometry.thumbnailCrop = compositing::cropRect(inputs.thumbnail.width(), inputs.thumbnail.height(),
            inputs.options.customCrop, area.topCut, pixelsPerPoint);
    }
    return geometry;
}

FrameLayout scaledLayout(const FrameLayout& layout, double f)
{
    // Starting from a copy carries over the fields that are not lengths; a new length in
    // FrameLayout has to be scaled here too.
    FrameLayout out = layout;
    out.canvas = { layout.canvas.w * f, layout.canvas.h * f };
    out.card = { layout.card.x * f, layout.card.y * f, layout.card.w * f, layout.card.h * f };
    out.titleBarHeight = layout.titleBarHeight * f;
    out.unit = layout.unit * f;
    out.cornerRadius = layout.cornerRadius * f;
    return out;
}

QRectF fittedRect(SizeD aspect, const QRectF& space)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(aspect.w > 0) || !(aspect.h > 0) || space.isEmpty())
        return {};
    // The smaller ratio keeps both sides inside. An aspect of 1600×1000 in an 800×600 space gives
    // k = 0.5, so 800×500 with 50 left above and below.
    const qreal k = std::min(space.width() / aspect.w, space.height() / aspect.h);
    const QSizeF size(aspect.w * k, aspect.h * k);
    return { space.center() - QPointF(size.width() / 2, size.height() / 2), size };
}

QImage renderStyledPreview(const PreviewInputs& inputs, QSize pixels)
{
    if (pixels.isEmpty())
        return {};
    const PreviewGeometry geometry = previewGeometry(inputs);
    const QRectF fitted = fittedRect(geometry.layout.canvas, QRectF(QPointF(0, 0), QSizeF(pixels)));
    const QSize size(std::max(1, int(std::lround(fitted.width()))), std::max(1, int(std::lround(fitted.height()))));
    // The factor comes from the rounded width, so the layout spans the image's columns exactly;
    // the height can differ from it by a fraction of a pixel.
    const FrameLayout layout = scaledLayout(geometry.layout, size.width() / geometry.layout.canvas.w);
    const FrameStyle& style = inputs.options.style;

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    std::optional<StyleLayers> layers;
    if (style.enabled)
        layers = StyleLayers::build(layout, style, inputs.title, inputs.backgroundPicture);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (layers)
        p.drawImage(0, 0, layers->background);

    // The window's picture fills the card's content; outside the rounded card it is cut away.
    const RectD content = compositing::contentRect(layout);
    // The picture gets a transparent layer of its own so that the mask below can cut it without
    // touching the background already drawn.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (!picture.isNull()) {
        picture.fill(Qt::transparent);
        QPainter c(&picture);
        c.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        c.setClipRect(content.toQRectF());
        if (!inputs.thumbnail.isNull()) {
            const QRect crop = geometry.thumbnailCrop.value_or(inputs.thumbnail.rect());
            // The source is worked out relative to the crop's own corner, then moved to where the
            // crop lies in the thumbnail.
            const QRectF source = aspectFillSource(QSizeF(crop.size()), content.toQRectF().size())
                                      .translated(QPointF(crop.topLeft()));
            c.drawImage(content.toQRectF(), inputs.thumbnail, source);
        } else {
            c.fillRect(content.toQRectF(), QColor(0x2A, 0x2A, 0x2E));
        }
        // Drawn into the picture layer before the mask is applied, so the card's rounded corners
        // cut the bubble as well.
        if (inputs.options.webcamEnabled)
            drawWebcamPlaceholder(c,
                compositing::webcamBubble(
                    content, layout.canvas.h, inputs.options.webcamCorner, inputs.options.webcamSize),
                layout.unit);
        // An image takes one active painter at a time, so this one must end before the mask's
        // painter begins.
        c.end();
        if (layers) {
            QPainter m(&picture);
            // DestinationIn keeps the picture's pixels in proportion to the mask's alpha, so the
            // card's edge stays smooth.
            m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            m.drawImage(0, 0, layers->mask);
        }
        p.drawImage(0, 0, picture);
    }
    // These go on last, over the picture, so it can't cover the border or the title bar.
    if (layers) {
        if (layers->titleBar)
            p.drawImage(layers->titleBar->origin, layers->titleBar->image);
        if (layers->border)
            p.drawImage(0, 0, *layers->border);
    }
    return image;
}

StyledPreview::StyledPreview(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(recordtexts::preview);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StyledPreview::setInputs(const PreviewInputs& inputs)
{
    if (inputs.sameAs(inputs_))
        return;
    inputs_ = inputs;
    cache_ = {};
    update();
}

QRectF StyledPreview::drawingRect() const
{
    return fittedRect(previewGeometry(inputs_).layout.canvas, QRectF(rect()));
}

void StyledPreview::paintEvent(QPaintEvent*)
{
    const QRectF target = drawingRect();
    if (target.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // Rendered in device pixels to stay sharp: a 400×250 target at a ratio of 1.5 asks for
    // 600×375.
    const QSize pixels = (target.size() * dpr).toSize();
    // The drawing keeps the frame's proportions, so its rounded size may differ by a pixel.
    if (cache_.isNull() || std::abs(cache_.width() - pixels.width()) > 1
        || std::abs(cache_.height() - pixels.height()) > 1)
        cache_ = renderStyledPreview(inputs_, pixels);
    if (cache_.isNull())
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The corners are rounded here, in widget coordinates, and not in the cached image, so the
    // radius doesn't depend on the screen's pixel ratio.
    clip.addRoundedRect(target, kOuterRadius, kOuterRadius);
    p.setClipPath(clip);
    // Drawing into the target rectangle scales the cached image, which absorbs the allowed pixel
    // of difference.
    p.drawImage(target, cache_);
}

} // namespace bastovin::setup

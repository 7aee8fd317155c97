#include "engine/FrameCompositor.h"

#include "engine/StyleLayers.h"
#include "platform/media/Scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace bastovin {

using compositing::roundToInt;

namespace {

// libswscale writes a few pixels past the end of each row it fills.
constexpr int writeSlack = 16;

// Scales `area` of a captured picture into `into` of `target`, keeping the contexts for the next
// picture of the same sizes. The picture is converted 1:1 to full-resolution YCbCr with our own
// converter and only then scaled, plane by plane: libswscale turns packed RGB into its working
// format one sample at a time, which cost more than the scaling itself, while planar 8-bit input
// runs in SIMD. The colours are the same either way, since libswscale converts before it scales
// too (rounded to 8 bits in between here). The conversion goes a band of rows at a time, each band
// handed to the three scalers while it is still in the cache: libswscale keeps the rows its
// filters still need, so no converted picture of the whole window is kept or touched. The luma,
// which carries the detail, is scaled with Lanczos; the chroma, which the encoder keeps at half
// resolution anyway, with a bilinear filter (bilinear for both when Lanczos cannot be set up for
// these sizes). The scaling runs on this thread alone: libswscale's slice threads cost a quarter
// more processor time per frame for 8-bit planes and bought no time back even at 2160p, while the
// encoder beside us makes better use of the other processors.
struct Scaling {
    static constexpr int bandRows = 64;

    media::SwsPtr planeScalers[3]; // each keeps its own rows between bands: one per plane
    QSize from, to;
    YuvCanvas band; // a band of the picture's area, converted 1:1

    media::SwsPtr makeScaler(QSize fromSize, QSize toSize, int flags) const
    {
        const media::Colours grey { AVCOL_SPC_BT709, true };
        return media::makeScaler(fromSize.width(), fromSize.height(), AV_PIX_FMT_GRAY8, grey, toSize.width(),
            toSize.height(), AV_PIX_FMT_GRAY8, grey, flags);
    }

    bool ready() const { return planeScalers[0] && planeScalers[1] && planeScalers[2]; }

    bool run(const VideoFrame& picture, const QRect& area, const YuvPlanes& planes, const QRect& into)
    {
        if (!ready() || from != area.size() || to != into.size()) {
            planeScalers[0] = makeScaler(area.size(), into.size(), SWS_LANCZOS | SWS_ACCURATE_RND);
            if (!planeScalers[0])
                planeScalers[0] = makeScaler(area.size(), into.size(), SWS_BILINEAR | SWS_ACCURATE_RND);
            for (int plane = 1; plane < 3; ++plane)
                planeScalers[plane] = makeScaler(area.size(), into.size(), SWS_BILINEAR | SWS_ACCURATE_RND);
            from = area.size();
            to = into.size();
        }
        if (!ready())
            return false;
        if (band.width() != area.width() || band.height() != bandRows)
            band = YuvCanvas(area.width(), bandRows);
        if (band.isNull())
            return false;
        for (int top = 0; top < area.height(); top += bandRows) {
            const int rows = std::min(bandRows, area.height() - top);
            convertBgrx(picture.row(area.y() + top) + std::ptrdiff_t(area.x()) * 4, picture.stride, area.width(),
                rows, band.planes(), QPoint(0, 0));
            for (int plane = 0; plane < 3; ++plane) {
                const std::uint8_t* const source[4] = { band.at(plane, 0, 0), nullptr, nullptr, nullptr };
                const int sourceStride[4] = { band.planes().stride[plane], 0, 0, 0 };
                std::uint8_t* const target[4] = { planes.at(plane, into.x(), into.y()), nullptr, nullptr, nullptr };
                const int targetStride[4] = { planes.stride[plane], 0, 0, 0 };
                if (sws_scale(planeScalers[plane].get(), source, sourceStride, top, rows, target, targetStride)
                    < 0) {
                    // Half a picture given: the contexts start over with the next one.
                    planeScalers[0].reset();
                    return false;
                }
            }
        }
        return true;
    }
};

// Everything of the content rectangle that `image` leaves uncovered.
void fillBands(const YuvPlanes& planes, const QRect& content, const QRect& image)
{
    if (image.isEmpty()) {
        planes.fill(content, bt709::black);
        return;
    }
    const QRect top(content.left(), content.top(), content.width(), image.top() - content.top());
    const QRect bottom(
        content.left(), image.bottom() + 1, content.width(), content.bottom() - image.bottom());
    const QRect left(content.left(), image.top(), image.left() - content.left(), image.height());
    const QRect right(image.right() + 1, image.top(), content.right() - image.right(), image.height());
    for (const QRect& r : { top, bottom, left, right })
        if (r.width() > 0 && r.height() > 0)
            planes.fill(r, bt709::black);
}

} // namespace

struct FrameCompositor::WindowScaler {
    Scaling scaling;
    YuvCanvas scratch; // for an image that reaches beyond the content
    YuvCanvas strip; // what lies just right of the image
};

// The bubble, laid over each frame in one pass over its box:
//   out = fixed + weight·camera + (1 − alpha)·out,
// where fixed, weight and alpha hold the shadow, the disc's edge and the ring, prepared once, and
// camera is the newest camera picture already sampled, mirrored and placed in the box.
struct FrameCompositor::Webcam {
    RectD rect; // the bubble's square
    QRect square; // the same in whole pixels
    QRect box; // the bubble, its shadow and ring, inside the canvas
    bool mirror = false;
    std::vector<std::uint16_t> fixed[3];
    std::vector<std::uint16_t> weight, alpha;
    std::vector<std::pair<int, int>> rows; // per box row, the columns that are not transparent
    YuvCanvas saved; // the static frame under the box
    VideoFrame camera;
    bool cameraChanged = false;
    bool hasPicture = false;
    YuvCanvas placed; // box-sized: the camera where the bubble shows it
    std::vector<int> columns; // where each column of the bubble samples the camera
};

FrameCompositor::FrameCompositor(const WriterConfiguration& config)
    : config_(config)
    , scaler_(std::make_unique<WindowScaler>())
{
    const FrameLayout& layout = config.layout;
    const double cw = std::isfinite(layout.canvas.w) ? std::clamp(layout.canvas.w, 0.0, 16384.0) : 0.0;
    const double ch = std::isfinite(layout.canvas.h) ? std::clamp(layout.canvas.h, 0.0, 16384.0) : 0.0;
    canvasSize_ = QSize(std::max(1, int(cw)), std::max(1, int(ch)));
    contentRect_ = compositing::contentRect(layout);
    content_ = compositing::contentPixels(layout) & QRect(QPoint(0, 0), canvasSize_);
    dirty_ = content_;
    // Nothing but the window, filling the canvas: each frame is one conversion. The working
    // canvas (black, with nothing static around the window) is then made only for a frame that
    // needs it: a window resized or gone mid-recording.
    const bool overlays = config.interaction && (config.showClicks || config.highlightCursor || config.showKeys);
    windowOnly_ = !config.style.enabled && !config.webcam && !overlays
        && content_ == QRect(QPoint(0, 0), canvasSize_);
    if (windowOnly_)
        return;
    prepareStatic(config);
    prepareWebcam(config);
    saveEdgeChroma();
}

FrameCompositor::~FrameCompositor() = default;

void FrameCompositor::prepareStatic(const WriterConfiguration& config)
{
    work_ = YuvCanvas(canvasSize_.width(), canvasSize_.height());
    if (work_.isNull())
        return;

    std::optional<StyleLayers> layers;
    if (config.style.enabled) {
        const QImage picture
            = config.style.background == BackgroundPreset::image ? config.backgroundPicture : QImage();
        layers = StyleLayers::build(config.layout, config.style, config.windowTitle, picture);
    }
    styled_ = layers.has_value();

    if (layers) {
        const QImage& background = layers->background;
        const QImage& mask = layers->mask;
        const QImage* border = layers->border ? &*layers->border : nullptr;
        const QImage* bar = layers->titleBar ? &layers->titleBar->image : nullptr;
        const QRect barRect = layers->titleBar ? layers->titleBar->rect() : QRect();
        const int W = std::min(work_.width(), background.width());
        const int H = std::min(work_.height(), background.height());

        for (int y = 0; y < H; ++y) {
            const auto* g = reinterpret_cast<const QRgb*>(background.constScanLine(y));
            const uchar* m = mask.constScanLine(y);
            const auto* b = border ? reinterpret_cast<const QRgb*>(border->constScanLine(y)) : nullptr;
            std::uint8_t* out[3] = { work_.at(0, 0, y), work_.at(1, 0, y), work_.at(2, 0, y) };
            const bool contentRow = y >= content_.top() && y <= content_.bottom();
            int spanStart = -1;
            auto closeSpan = [&](int x) {
                if (spanStart >= 0) {
                    const int length = x - spanStart;
                    spans_.spans.push_back({ y, spanStart, length, int(spans_.k.size()) - length });
                    spanStart = -1;
                }
            };
            // Most of a row is the background alone or the window alone: converted in one go,
            // or black under the window, with the exact blend only where layers meet.
            convertBgrx(background.constScanLine(y), int(background.bytesPerLine()), W, 1, work_.planes(),
                QPoint(0, y));
            const bool barRow = bar && y >= barRect.top() && y <= barRect.bottom();
            for (int x = 0; x < W; ++x) {
                const bool inContent = contentRow && x >= content_.left() && x <= content_.right();
                const bool bordered = b && qAlpha(b[x]) != 0;
                if (!bordered && !(barRow && barRect.contains(x, y))) {
                    if (!inContent && m[x] == 0) {
                        closeSpan(x);
                        continue; // the background, as converted
                    }
                    if (inContent && m[x] == 255) {
                        closeSpan(x);
                        out[0][x] = bt709::black.y; // the window alone
                        out[1][x] = bt709::black.u;
                        out[2][x] = bt709::black.v;
                        continue;
                    }
                }
                const double G[3] = { double(qRed(g[x])), double(qGreen(g[x])), double(qBlue(g[x])) };
                const double mk = m[x] / 255.0;
                const double beta = b ? qAlpha(b[x]) / 255.0 : 0.0;
                const double B[3] = { b ? double(qRed(b[x])) : 0.0, b ? double(qGreen(b[x])) : 0.0,
                    b ? double(qBlue(b[x])) : 0.0 };
                if (inContent) {
                    // The window X shows as K·X + C: through the mask over the background, under
                    // the border.
                    const double K = (1.0 - beta) * mk;
                    const double C[3] = { B[0] + (1.0 - beta) * (1.0 - mk) * G[0],
                        B[1] + (1.0 - beta) * (1.0 - mk) * G[1], B[2] + (1.0 - beta) * (1.0 - mk) * G[2] };
                    const int k256 = std::clamp(int(std::lround(K * 256.0)), 0, 256);
                    int cFixed[3];
                    for (int p = 0; p < 3; ++p) {
                        const bt709::Row& row = bt709::rows[p];
                        const double c = bt709::apply(row, C[0], C[1], C[2]) + (1.0 - K) * row.offset;
                        cFixed[p] = std::clamp(int(std::lround(c * 256.0)), 0, 65535);
                    }
                    const std::uint8_t blackValues[3] = { bt709::black.y, bt709::black.u, bt709::black.v };
                    for (int p = 0; p < 3; ++p)
                        out[p][x]
                            = std::uint8_t(std::min(255, (k256 * blackValues[p] + cFixed[p] + 128) >> 8));
                    if (k256 != 256 || cFixed[0] || cFixed[1] || cFixed[2]) {
                        if (spanStart < 0)
                            spanStart = x;
                        spans_.k.push_back(std::uint16_t(k256));
                        spans_.cy.push_back(std::uint16_t(cFixed[0]));
                        spans_.cu.push_back(std::uint16_t(cFixed[1]));
                        spans_.cv.push_back(std::uint16_t(cFixed[2]));
                    } else {
                        closeSpan(x);
                    }
                    continue;
                }
                closeSpan(x);
                // Static: the title bar (or nothing) through the mask over the background, that
                // over the background, the border on top.
                double X[3] = { 0, 0, 0 }, xa = 0;
                if (bar && barRect.contains(x, y)) {
                    const QRgb t = reinterpret_cast<const QRgb*>(
                        bar->constScanLine(y - barRect.top()))[x - barRect.left()];
                    X[0] = qRed(t);
                    X[1] = qGreen(t);
                    X[2] = qBlue(t);
                    xa = qAlpha(t) / 255.0;
                }
                const double ya = xa * mk + (1.0 - mk);
                double O[3];
                for (int c = 0; c < 3; ++c) {
                    const double blended = X[c] * mk + G[c] * (1.0 - mk);
                    O[c] = B[c] + (1.0 - beta) * (blended + (1.0 - ya) * G[c]);
                }
                const bt709::Yuv v = bt709::fromRgb(O[0], O[1], O[2]);
                out[0][x] = v.y;
                out[1][x] = v.u;
                out[2][x] = v.v;
            }
            closeSpan(W);
        }
    }

}

void FrameCompositor::prepareWebcam(const WriterConfiguration& config)
{
    if (!config.webcam || work_.isNull())
        return;
    const RectD rect = compositing::webcamBubble(
        contentRect_, canvasSize_.height(), config.webcam->corner, config.webcam->size);
    const auto layers = OverlayRenderer::webcamLayers(
        canvasSize_.width(), canvasSize_.height(), rect.toQRectF(), config.layout.unit);
    if (!layers)
        return;
    auto webcam = std::make_unique<Webcam>();
    const QRect box = layers->box;
    webcam->rect = rect;
    webcam->square = QRect(roundToInt(rect.x), roundToInt(rect.y), roundToInt(rect.w), roundToInt(rect.h));
    webcam->box = box;
    webcam->mirror = config.webcam->mirror;
    const YuvOverlay shadow = YuvOverlay::fromImage(layers->shadow, box.topLeft());
    const YuvOverlay ring = YuvOverlay::fromImage(layers->ring, box.topLeft());
    const std::size_t n = std::size_t(box.width()) * box.height();
    if (shadow.a.size() != n || ring.a.size() != n)
        return;
    // From the top: the ring, the camera through the disc, the shadow (with the disc in it).
    for (auto& plane : webcam->fixed)
        plane.resize(n);
    webcam->weight.resize(n);
    webcam->alpha.resize(n);
    webcam->rows.resize(std::size_t(box.height()));
    const std::uint16_t* shadowPlanes[3] = { shadow.y.data(), shadow.u.data(), shadow.v.data() };
    const std::uint16_t* ringPlanes[3] = { ring.y.data(), ring.u.data(), ring.v.data() };
    for (int y = 0; y < box.height(); ++y) {
        const auto* maskLine = reinterpret_cast<const QRgb*>(layers->mask.constScanLine(y));
        int first = box.width(), last = 0;
        for (int x = 0; x < box.width(); ++x) {
            const std::size_t i = std::size_t(y) * box.width() + x;
            const std::uint32_t m = qAlpha(maskLine[x]), mu = m + (m >> 7);
            const std::uint32_t rho = ring.a[i];
            const std::uint32_t top = rho + (((256 - rho) * mu + 128) >> 8);
            webcam->weight[i] = std::uint16_t(((256 - rho) * mu + 128) >> 8);
            for (int c = 0; c < 3; ++c)
                webcam->fixed[c][i]
                    = std::uint16_t(ringPlanes[c][i] + (((256 - top) * shadowPlanes[c][i] + 128) >> 8));
            webcam->alpha[i] = std::uint16_t(top + (((256 - top) * shadow.a[i] + 128) >> 8));
            if (webcam->alpha[i]) {
                first = std::min(first, x);
                last = x + 1;
            }
        }
        webcam->rows[std::size_t(y)] = { first, std::max(first, last) };
    }
    webcam->saved = YuvCanvas(box.width(), box.height());
    webcam->placed = YuvCanvas(box.width(), box.height());
    if (webcam->saved.isNull() || webcam->placed.isNull())
        return;
    webcam->saved.planes().copy(work_.planes(), box, QPoint(0, 0));
    dirty_ |= box;
    webcam_ = std::move(webcam);
}

void FrameCompositor::setCamera(VideoFrame frame)
{
    if (!webcam_)
        return;
    webcam_->camera = std::move(frame);
    webcam_->cameraChanged = true;
}

// A pool picture's 4:2:0 chroma just right of the area each frame rewrites is filtered from the
// static pixels there and from the area's last column, which the frames overwrite in the working
// canvas: that column's static chroma is kept aside for the pictures seen later.
void FrameCompositor::saveEdgeChroma()
{
    const int x = dirty_.right();
    if (work_.isNull() || dirty_.isEmpty() || x + 1 >= work_.width())
        return;
    for (int i = 0; i < 2; ++i) {
        edgeChroma_[i].resize(std::size_t(dirty_.height()));
        for (int y = 0; y < dirty_.height(); ++y)
            edgeChroma_[i][std::size_t(y)] = *work_.at(i + 1, x, dirty_.top() + y);
    }
}

void FrameCompositor::preparePoolFrame(AVFrame* dst)
{
    if (std::find(knownPictures_.begin(), knownPictures_.end(), dst->data[0]) != knownPictures_.end())
        return;
    // A picture seen for the first time gets the whole static frame; later only what changes.
    if (knownPictures_.size() >= 32)
        knownPictures_.clear();
    knownPictures_.push_back(dst->data[0]);
    // Outside the area each frame rewrites, the working canvas still holds the static frame (the
    // luma everywhere, when frames put theirs straight into the output picture); inside it, what
    // this frame rewrites anyway. Its last column's chroma, which the filter beside it reads, is
    // put back first. No picture of the whole static frame is kept for this.
    const int x = dirty_.right();
    for (int i = 0; i < 2; ++i)
        for (std::size_t y = 0; y < edgeChroma_[i].size(); ++y)
            *work_.at(i + 1, x, dirty_.top() + int(y)) = edgeChroma_[i][y];
    work_.writeTo420(dst, work_.rect());
}

void FrameCompositor::render(const VideoFrame& src, AVFrame* dst, double nowSeconds)
{
    if (!dst || dst->format != AV_PIX_FMT_YUV420P || !dst->data[0]
        || dst->width < canvasSize_.width() || dst->height < canvasSize_.height())
        return;

    std::optional<QRect> crop;
    if (src.isValid())
        crop = compositing::cropRect(
            src.width, src.height, config_.customCrop, config_.cropTopPoints, config_.pixelsPerPoint);
    const compositing::Placement placement
        = crop ? compositing::place(crop->size(), contentRect_) : compositing::Placement {};

    // The window as it is over the whole picture: converted straight into it, with no working
    // chroma planes to write and read back (a fifth of the compositor's time at 1440p).
    if (windowOnly_ && crop && !placement.resample && placement.image == content_
        && dst->width == canvasSize_.width() && dst->height == canvasSize_.height()) {
        convertBgrxTo420(src.row(crop->y()) + std::ptrdiff_t(crop->x()) * 4, src.stride, dst);
        return;
    }
    if (work_.isNull() && windowOnly_)
        work_ = YuvCanvas(canvasSize_.width(), canvasSize_.height());
    if (work_.isNull())
        return;
    preparePoolFrame(dst);

    // The luma goes straight into the output picture, unless libswscale would write past the end
    // of its rows there (an image that reaches the canvas's right edge, in a picture without room
    // at the end of its rows): then it is made on the working canvas and copied. The chroma is
    // made at full resolution on the working canvas and filtered into the picture at the end.
    const bool lumaDirect
        = !crop || !placement.resample || placement.image.right() + 1 + writeSlack <= dst->linesize[0];
    target_ = work_.planes();
    if (lumaDirect) {
        target_.data[0] = dst->data[0];
        target_.stride[0] = dst->linesize[0];
    }

    if (!crop) {
        // Nothing to show of this picture: the window's area stays black.
        target_.fill(content_, bt709::black);
    } else {
        drawWindow(src, *crop, placement);
        if (config_.interaction && (config_.showClicks || config_.highlightCursor || config_.showKeys))
            drawOverlays(config_.interaction->snapshot(nowSeconds), src, *crop, placement, nowSeconds);
    }
    spans_.applyTo(target_);
    drawWebcam();
    work_.writeTo420(dst, dirty_, lumaDirect);
}

void FrameCompositor::drawWindow(
    const VideoFrame& src, const QRect& crop, const compositing::Placement& placement)
{
    const QRect& image = placement.image;
    const QRect visible = image & content_;
    if (!visible.isEmpty() && !placement.resample) {
        const QPoint offset = visible.topLeft() - image.topLeft() + crop.topLeft();
        convertBgrx(src.row(offset.y()) + std::ptrdiff_t(offset.x()) * 4, src.stride, visible.width(),
            visible.height(), target_, visible.topLeft());
    } else if (!visible.isEmpty()) {
        WindowScaler& s = *scaler_;
        bool ok;
        if (visible == image) {
            // Straight into place; what libswscale writes past the image's right edge is put
            // back (the bands are filled afterwards anyway).
            const QRect strip
                = QRect(image.right() + 1, image.top(), writeSlack, image.height()) & target_.rect();
            if (!strip.isEmpty()) {
                if (s.strip.width() != strip.width() || s.strip.height() != strip.height())
                    s.strip = YuvCanvas(strip.width(), strip.height());
                s.strip.planes().copy(target_, strip, QPoint(0, 0));
            }
            ok = s.scaling.run(src, crop, target_, image);
            if (!strip.isEmpty() && !s.strip.isNull())
                target_.copy(s.strip.planes(), s.strip.rect(), strip.topLeft());
        } else {
            // The image reaches beyond the content: scale it whole, then take what shows.
            if (s.scratch.width() != image.width() || s.scratch.height() != image.height())
                s.scratch = YuvCanvas(image.width(), image.height());
            ok = !s.scratch.isNull()
                && s.scaling.run(src, crop, s.scratch.planes(), s.scratch.rect());
            if (ok)
                target_.copy(s.scratch.planes(), visible.translated(-image.topLeft()), visible.topLeft());
        }
        if (!ok)
            target_.fill(visible, bt709::black);
    }
    fillBands(target_, content_, visible);
}

void FrameCompositor::drawOverlays(const InteractionTracker::Snapshot& scene, const VideoFrame& src,
    const QRect& crop, const compositing::Placement& placement, double now)
{
    if (!(scene.windowFrame.width() > 1 && scene.windowFrame.height() > 1) || !scene.windowFrame.isFinite())
        return;
    const compositing::PointMapping mapping { scene.windowFrame, QSize(src.width, src.height), crop.topLeft(),
        placement };
    const double ps = mapping.pointScale();
    if (!(ps > 0) || !std::isfinite(ps))
        return;

    // Bottom to top: highlight, rings (oldest first), badge; nothing reaches beyond the window.
    if (config_.highlightCursor && mapping.contains(scene.cursor)) {
        const QPointF p = mapping.map(scene.cursor);
        if (const auto glow = OverlayRenderer::cursorHighlight(p.x(), p.y(), 30.0 * ps, content_))
            YuvOverlay::fromImage(glow->image, glow->origin).blendOnto(target_, content_);
    }
    if (config_.showClicks) {
        for (const InteractionTracker::Click& click : scene.clicks) {
            const double age = now - click.time;
            if (!(age >= 0 && age < 0.7) || !mapping.contains(click.point))
                continue;
            const QPointF p = mapping.map(click.point);
            if (const auto ring = OverlayRenderer::clickRing(p.x(), p.y(), age / 0.7, ps, content_))
                YuvOverlay::fromImage(ring->image, ring->origin).blendOnto(target_, content_);
        }
    }
    if (config_.showKeys && scene.keyText)
        drawBadge(*scene.keyText, ps);
}

void FrameCompositor::drawBadge(const QString& text, double ps)
{
    const std::pair<QString, long long> key { text, std::llround(ps * 1000.0) };
    YuvOverlay made;
    const YuvOverlay* badge = nullptr;
    if (const auto it = badges_.find(key); it != badges_.end()) {
        badge = &it->second;
    } else {
        const auto image = OverlayRenderer::keystrokeBadge(text, ps);
        if (!image)
            return;
        made = YuvOverlay::fromImage(*image, QPoint(0, 0));
        // Past 60 badges the cache starts over, the new one included.
        if (badges_.size() >= 60) {
            badges_.clear();
            badge = &made;
        } else {
            badge = &badges_.emplace(key, std::move(made)).first->second;
        }
    }
    const QPoint at(roundToInt(contentRect_.midX() - badge->rect.width() / 2.0),
        roundToInt(contentRect_.maxY() - 28.0 * ps - badge->rect.height()));
    badge->blendAt(target_, at, content_);
}

void FrameCompositor::placeCamera()
{
    Webcam& cam = *webcam_;
    const VideoFrame& frame = cam.camera;
    const int side = std::min(frame.width, frame.height);
    const int target = cam.square.width();
    if (!frame.isValid() || side <= 0 || target <= 0)
        return;
    // The camera's centre square sampled bilinearly at the bubble's pixels, mirrored when asked,
    // only where the disc shows it.
    const int ox = (frame.width - side) / 2, oy = (frame.height - side) / 2;
    const double step = double(side) / target;
    const QRect visible = cam.square & cam.box;
    if (visible.isEmpty())
        return;
    auto sample = [&](int i, int origin, int& at, int& weight) {
        const double s = std::clamp((i + 0.5) * step - 0.5, 0.0, double(side - 1));
        at = origin + int(s);
        weight = int((s - int(s)) * 256.0 + 0.5);
    };
    // The same columns on every row: their byte offsets and weights.
    const int columns = visible.width();
    cam.columns.resize(std::size_t(columns) * 3);
    for (int x = visible.left(); x <= visible.right(); ++x) {
        const int u = x - cam.square.left();
        int sx, fx;
        sample(cam.mirror ? target - 1 - u : u, ox, sx, fx);
        int* c = cam.columns.data() + std::size_t(x - visible.left()) * 3;
        c[0] = sx * 4;
        c[1] = std::min(sx + 1, ox + side - 1) * 4;
        c[2] = fx;
    }
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        int sy, fy;
        sample(y - cam.square.top(), oy, sy, fy);
        const std::uint8_t* row0 = frame.row(sy);
        const std::uint8_t* row1 = frame.row(std::min(sy + 1, oy + side - 1));
        const int by = y - cam.box.top();
        const std::uint16_t* weight = cam.weight.data() + std::size_t(by) * cam.box.width();
        std::uint8_t* planes[3]
            = { cam.placed.at(0, 0, by), cam.placed.at(1, 0, by), cam.placed.at(2, 0, by) };
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const int bx = x - cam.box.left();
            if (!weight[bx])
                continue;
            const int* c = cam.columns.data() + std::size_t(x - visible.left()) * 3;
            const int a = c[0], b = c[1], fx = c[2];
            int rgb[3];
            for (int k = 0; k < 3; ++k) {
                const int byte = 2 - k; // B, G, R in memory
                const int top = row0[a + byte] * (256 - fx) + row0[b + byte] * fx;
                const int bottom = row1[a + byte] * (256 - fx) + row1[b + byte] * fx;
                rgb[k] = (top * (256 - fy) + bottom * fy + 32768) >> 16;
            }
            const bt709::Yuv v = bt709::fromRgb8(rgb[0], rgb[1], rgb[2]);
            planes[0][bx] = v.y;
            planes[1][bx] = v.u;
            planes[2][bx] = v.v;
        }
    }
    cam.hasPicture = true;
}

void FrameCompositor::drawWebcam()
{
    if (!webcam_)
        return;
    Webcam& cam = *webcam_;
    // What the bubble and its shadow covered outside the window's area last time is static.
    const QRect& box = cam.box;
    const YuvPlanes& saved = cam.saved.planes();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto restore = [&](int from, int to) {
            if (to > from)
                target_.copy(saved, QRect(from - box.left(), y - box.top(), to - from, 1), QPoint(from, y));
        };
        if (content_.isEmpty() || y < content_.top() || y > content_.bottom()) {
            restore(box.left(), box.right() + 1);
            continue;
        }
        restore(box.left(), std::min(content_.left(), box.right() + 1));
        restore(std::max(content_.right() + 1, box.left()), box.right() + 1);
    }
    if (cam.cameraChanged) {
        cam.cameraChanged = false;
        placeCamera();
    }
    if (!cam.hasPicture)
        return;
    const QRect drawn = box & target_.rect();
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        const std::size_t row = std::size_t(y - box.top());
        const int first = std::max(cam.rows[row].first, drawn.left() - box.left());
        const int last = std::min(cam.rows[row].second, drawn.right() + 1 - box.left());
        if (first >= last)
            continue;
        const std::size_t offset = row * box.width() + first;
        for (int c = 0; c < 3; ++c)
            mixRow(cam.fixed[c].data() + offset, cam.weight.data() + offset,
                cam.placed.at(c, first, int(row)), cam.alpha.data() + offset, last - first,
                target_.at(c, box.left() + first, y));
    }
}

} // namespace bastovin

#include "engine/FrameCompositor.h"

#include "engine/StyleLayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace bastovin {

using compositing::roundToInt;

namespace {

// libswscale's slice threads: as many as the processors this process may use, at most four
// (beyond that the encoder, running beside us, gains more than we do).
int scalerThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 1;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        n = CPU_COUNT(&set);
    return std::clamp(n, 1, 4);
}

SwsContext* makeScaler(QSize from, AVPixelFormat fromFormat, QSize to, int flags, int threads)
{
    SwsContext* c = sws_alloc_context();
    if (!c)
        return nullptr;
    av_opt_set_int(c, "srcw", from.width(), 0);
    av_opt_set_int(c, "srch", from.height(), 0);
    av_opt_set_int(c, "src_format", fromFormat, 0);
    av_opt_set_int(c, "dstw", to.width(), 0);
    av_opt_set_int(c, "dsth", to.height(), 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV444P, 0);
    av_opt_set_int(c, "sws_flags", flags, 0);
    av_opt_set_int(c, "threads", threads, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        sws_freeContext(c);
        return nullptr;
    }
    // Full-range sRGB in, BT.709 limited range out; left alone, libswscale would use BT.601.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(c, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return c;
}

void releaseOwner(void* opaque, std::uint8_t*)
{
    delete static_cast<std::shared_ptr<const void>*>(opaque);
}

// `frame` becomes a refcounted view of the `area` of a captured picture, read as BGR0 (the fourth
// byte is ignored), without copying a pixel: the picture's owner is held until libswscale lets go.
bool wrapPicture(AVFrame* frame, const VideoFrame& picture, const QRect& area)
{
    av_frame_unref(frame);
    auto* owner = new (std::nothrow) std::shared_ptr<const void>(picture.owner);
    if (!owner)
        return false;
    frame->buf[0] = av_buffer_create(const_cast<std::uint8_t*>(picture.data),
        std::size_t(picture.stride) * std::size_t(picture.height), releaseOwner, owner, AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) {
        delete owner;
        return false;
    }
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = area.width();
    frame->height = area.height();
    frame->data[0] = const_cast<std::uint8_t*>(picture.row(area.y())) + std::ptrdiff_t(area.x()) * 4;
    frame->linesize[0] = picture.stride;
    return true;
}

// `frame` becomes a view of `area` of the working canvas, so libswscale writes there directly.
bool wrapCanvas(AVFrame* frame, YuvCanvas& canvas, const QRect& area)
{
    av_frame_unref(frame);
    frame->buf[0] = av_buffer_ref(canvas.buffer());
    if (!frame->buf[0])
        return false;
    frame->format = AV_PIX_FMT_YUV444P;
    frame->width = area.width();
    frame->height = area.height();
    for (int i = 0; i < 3; ++i) {
        frame->data[i] = canvas.at(i, area.x(), area.y());
        frame->linesize[i] = canvas.stride();
    }
    return true;
}

media::FramePtr newFrame()
{
    return media::FramePtr(av_frame_alloc());
}

// libswscale reads a little past the end of each source row (a pixel at most, as measured) and
// writes a few pixels past the end of each row it fills.
constexpr std::size_t readSlack = 64;
constexpr int writeSlack = 16;

// Whether the bytes just after the last pixel of `area` can be read: always within the page of
// that pixel; otherwise only when the next page is mapped (a picture ending exactly on a page, as
// a 1920 × 1080 shared-memory picture does, may have nothing behind it).
bool readableBeyond(const VideoFrame& picture, const QRect& area)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    const std::uintptr_t end
        = std::uintptr_t(picture.row(area.bottom()) + std::ptrdiff_t(area.x() + area.width()) * 4);
    const std::uintptr_t lastPage = (end - 1) / page;
    if ((end + readSlack - 1) / page == lastPage)
        return true;
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>((lastPage + 1) * page), 1, &resident) == 0;
}

// Converts `area` of `picture` into `target` (all of it), scaled with `flags`. Keeps the context
// in `scaler` for the next picture of the same sizes.
struct Scaling {
    media::SwsPtr context;
    QSize from, to;
    int flags = 0;
    media::FramePtr source = newFrame();
    media::FramePtr target = newFrame();
    std::vector<std::uint8_t> copy; // the picture's area with room behind it, when it has none

    bool run(const VideoFrame& picture, const QRect& area, YuvCanvas& canvas, const QRect& into, int wantFlags,
        int fallbackFlags, int threads)
    {
        if (!source || !target)
            return false;
        if (!context || from != area.size() || to != into.size() || (flags != wantFlags && flags != fallbackFlags)) {
            context.reset(makeScaler(area.size(), AV_PIX_FMT_BGR0, into.size(), wantFlags, threads));
            flags = wantFlags;
            if (!context) {
                // A filter that cannot be set up for these sizes gives way to a plainer one.
                context.reset(makeScaler(area.size(), AV_PIX_FMT_BGR0, into.size(), fallbackFlags, threads));
                flags = fallbackFlags;
            }
            from = area.size();
            to = into.size();
        }
        if (!context)
            return false;
        bool wrapped;
        if (readableBeyond(picture, area)) {
            wrapped = wrapPicture(source.get(), picture, area);
        } else {
            const std::size_t rowBytes = std::size_t(area.width()) * 4;
            copy.resize(rowBytes * area.height() + readSlack);
            for (int y = 0; y < area.height(); ++y)
                std::memcpy(copy.data() + rowBytes * y, picture.row(area.y() + y) + std::ptrdiff_t(area.x()) * 4,
                    rowBytes);
            VideoFrame padded;
            padded.width = area.width();
            padded.height = area.height();
            padded.stride = int(rowBytes);
            padded.data = copy.data();
            wrapped = wrapPicture(source.get(), padded, QRect(QPoint(0, 0), area.size()));
        }
        const bool ok = wrapped && wrapCanvas(target.get(), canvas, into)
            && sws_scale_frame(context.get(), target.get(), source.get()) >= 0;
        av_frame_unref(source.get());
        av_frame_unref(target.get());
        return ok;
    }
};

// Everything of the content rectangle that `image` leaves uncovered.
void fillBands(YuvCanvas& canvas, const QRect& content, const QRect& image)
{
    if (image.isEmpty()) {
        canvas.fill(content, bt709::black);
        return;
    }
    const QRect top(content.left(), content.top(), content.width(), image.top() - content.top());
    const QRect bottom(content.left(), image.bottom() + 1, content.width(), content.bottom() - image.bottom());
    const QRect left(content.left(), image.top(), image.left() - content.left(), image.height());
    const QRect right(image.right() + 1, image.top(), content.right() - image.right(), image.height());
    for (const QRect& r : { top, bottom, left, right })
        if (r.width() > 0 && r.height() > 0)
            canvas.fill(r, bt709::black);
}

} // namespace

struct FrameCompositor::WindowScaler {
    Scaling scaling;
    YuvCanvas scratch; // for an image that reaches beyond the content
    YuvCanvas strip; // what lies just right of the image
    int threads = scalerThreads();
};

// The bubble, laid over each frame in one pass over its box: out = fixed + weight·camera + (1 − alpha)·out,
// where fixed, weight and alpha hold the shadow, the disc's edge and the ring, prepared once, and
// camera is the newest camera picture already scaled, mirrored and placed in the box.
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
    Scaling scaling;
    YuvCanvas scaled; // the camera's centre square at the bubble's size
    YuvCanvas placed; // box-sized: the scaled square, mirrored when asked, where the bubble lies
};

FrameCompositor::FrameCompositor(const WriterConfiguration& config)
    : m_config(config)
    , m_scaler(std::make_unique<WindowScaler>())
{
    const FrameLayout& layout = config.layout;
    const double cw = std::isfinite(layout.canvas.w) ? std::clamp(layout.canvas.w, 0.0, 16384.0) : 0.0;
    const double ch = std::isfinite(layout.canvas.h) ? std::clamp(layout.canvas.h, 0.0, 16384.0) : 0.0;
    m_canvasSize = QSize(std::max(1, int(cw)), std::max(1, int(ch)));
    m_contentRect = compositing::contentRect(layout);
    m_content = compositing::contentPixels(layout) & QRect(QPoint(0, 0), m_canvasSize);
    m_dirty = m_content;
    prepareStatic(config);
    prepareWebcam(config);
}

FrameCompositor::~FrameCompositor() = default;

void FrameCompositor::setSceneSource(std::function<Scene(double)> source)
{
    m_sceneSource = std::move(source);
}

void FrameCompositor::prepareStatic(const WriterConfiguration& config)
{
    m_work = YuvCanvas(m_canvasSize.width(), m_canvasSize.height());
    if (m_work.isNull())
        return;

    std::optional<StyleLayers> layers;
    if (config.style.enabled)
        layers = StyleLayers::build(config.layout, config.style, config.windowTitle, m_backgroundPicture);
    m_styled = layers.has_value();

    if (layers) {
        const QImage& background = layers->background;
        const QImage& mask = layers->mask;
        const QImage* border = layers->border ? &*layers->border : nullptr;
        const QImage* bar = layers->titleBar ? &layers->titleBar->image : nullptr;
        const QRect barRect = layers->titleBar ? layers->titleBar->rect() : QRect();
        const int W = std::min(m_work.width(), background.width());
        const int H = std::min(m_work.height(), background.height());

        for (int y = 0; y < H; ++y) {
            const auto* g = reinterpret_cast<const QRgb*>(background.constScanLine(y));
            const uchar* m = mask.constScanLine(y);
            const auto* b = border ? reinterpret_cast<const QRgb*>(border->constScanLine(y)) : nullptr;
            std::uint8_t* out[3] = { m_work.at(0, 0, y), m_work.at(1, 0, y), m_work.at(2, 0, y) };
            const bool contentRow = y >= m_content.top() && y <= m_content.bottom();
            int spanStart = -1;
            auto closeSpan = [&](int x) {
                if (spanStart >= 0) {
                    const int length = x - spanStart;
                    m_spans.spans.push_back({ y, spanStart, length, int(m_spans.k.size()) - length });
                    spanStart = -1;
                }
            };
            for (int x = 0; x < W; ++x) {
                const double G[3] = { double(qRed(g[x])), double(qGreen(g[x])), double(qBlue(g[x])) };
                const double mk = m[x] / 255.0;
                const double beta = b ? qAlpha(b[x]) / 255.0 : 0.0;
                const double B[3] = { b ? double(qRed(b[x])) : 0.0, b ? double(qGreen(b[x])) : 0.0,
                    b ? double(qBlue(b[x])) : 0.0 };
                const bool inContent = contentRow && x >= m_content.left() && x <= m_content.right();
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
                        out[p][x] = std::uint8_t(std::min(255, (k256 * blackValues[p] + cFixed[p] + 128) >> 8));
                    if (k256 != 256 || cFixed[0] || cFixed[1] || cFixed[2]) {
                        if (spanStart < 0)
                            spanStart = x;
                        m_spans.k.push_back(std::uint16_t(k256));
                        m_spans.cy.push_back(std::uint16_t(cFixed[0]));
                        m_spans.cu.push_back(std::uint16_t(cFixed[1]));
                        m_spans.cv.push_back(std::uint16_t(cFixed[2]));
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
                    const QRgb t = reinterpret_cast<const QRgb*>(bar->constScanLine(y - barRect.top()))[x - barRect.left()];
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

    m_static420 = newFrame();
    if (m_static420) {
        m_static420->format = AV_PIX_FMT_YUV420P;
        m_static420->width = m_canvasSize.width();
        m_static420->height = m_canvasSize.height();
        if (av_frame_get_buffer(m_static420.get(), 0) < 0)
            m_static420.reset();
        else
            m_work.writeTo420(m_static420.get(), m_work.rect());
    }
}

void FrameCompositor::prepareWebcam(const WriterConfiguration& config)
{
    if (!config.webcam || m_work.isNull())
        return;
    const RectD rect = compositing::webcamBubble(
        m_contentRect, m_canvasSize.height(), config.webcam->corner, config.webcam->size);
    const auto layers = OverlayRenderer::webcamLayers(
        m_canvasSize.width(), m_canvasSize.height(), rect.toQRectF(), config.layout.unit);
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
    webcam->saved.copyFrom(m_work, box, QPoint(0, 0));
    m_dirty |= box;
    m_webcam = std::move(webcam);
}

void FrameCompositor::setCamera(VideoFrame frame)
{
    if (!m_webcam)
        return;
    m_webcam->camera = std::move(frame);
    m_webcam->cameraChanged = true;
}

void FrameCompositor::preparePoolFrame(AVFrame* dst)
{
    if (std::find(m_knownPictures.begin(), m_knownPictures.end(), dst->data[0]) != m_knownPictures.end())
        return;
    // A picture seen for the first time gets the whole static frame; later only what changes.
    if (m_knownPictures.size() >= 32)
        m_knownPictures.clear();
    m_knownPictures.push_back(dst->data[0]);
    if (!m_static420)
        return;
    const int w = std::min(dst->width, m_static420->width), h = std::min(dst->height, m_static420->height);
    for (int i = 0; i < 3; ++i) {
        const int rows = i == 0 ? h : (h + 1) / 2, bytes = i == 0 ? w : (w + 1) / 2;
        for (int y = 0; y < rows; ++y)
            std::memcpy(dst->data[i] + std::ptrdiff_t(y) * dst->linesize[i],
                m_static420->data[i] + std::ptrdiff_t(y) * m_static420->linesize[i], std::size_t(bytes));
    }
}

void FrameCompositor::render(const VideoFrame& src, AVFrame* dst, double nowSeconds)
{
    if (!dst || dst->format != AV_PIX_FMT_YUV420P || !dst->data[0] || m_work.isNull())
        return;
    preparePoolFrame(dst);

    std::optional<QRect> crop;
    if (src.isValid())
        crop = compositing::cropRect(
            src.width, src.height, m_config.customCrop, m_config.cropTopPoints, m_config.pixelsPerPoint);
    if (!crop) {
        // Nothing to show of this picture: the window's area stays black.
        m_work.fill(m_content, bt709::black);
    } else {
        const compositing::Placement placement = compositing::place(crop->size(), m_contentRect);
        drawWindow(src, *crop, placement);
        if (auto scene = sceneAt(nowSeconds))
            drawOverlays(*scene, src, *crop, placement, nowSeconds);
    }
    m_spans.applyTo(m_work);
    drawWebcam();
    m_work.writeTo420(dst, m_dirty);
}

void FrameCompositor::drawWindow(const VideoFrame& src, const QRect& crop, const compositing::Placement& placement)
{
    const QRect& image = placement.image;
    const QRect visible = image & m_content;
    struct Bands {
        YuvCanvas& canvas;
        const QRect& content;
        const QRect& visible;
        ~Bands() { fillBands(canvas, content, visible); }
    } bands { m_work, m_content, visible };
    if (visible.isEmpty())
        return;
    if (!placement.resample) {
        const QPoint offset = visible.topLeft() - image.topLeft() + crop.topLeft();
        convertBgrx(src.row(offset.y()) + std::ptrdiff_t(offset.x()) * 4, src.stride, visible.width(),
            visible.height(), m_work, visible.topLeft());
        return;
    }
    constexpr int lanczos = SWS_LANCZOS | SWS_ACCURATE_RND;
    constexpr int bilinear = SWS_BILINEAR | SWS_ACCURATE_RND;
    bool ok;
    if (visible == image) {
        // Straight into the canvas; what libswscale writes past the image's right edge is put
        // back (the bands are filled afterwards anyway).
        const QRect strip = QRect(image.right() + 1, image.top(), writeSlack, image.height()) & m_work.rect();
        if (!strip.isEmpty()) {
            if (m_scaler->strip.width() != strip.width() || m_scaler->strip.height() != strip.height())
                m_scaler->strip = YuvCanvas(strip.width(), strip.height());
            m_scaler->strip.copyFrom(m_work, strip, QPoint(0, 0));
        }
        ok = m_scaler->scaling.run(src, crop, m_work, image, lanczos, bilinear, m_scaler->threads);
        if (!strip.isEmpty())
            m_work.copyFrom(m_scaler->strip, m_scaler->strip.rect(), strip.topLeft());
    } else {
        // The image reaches beyond the content: scale it whole, then take what shows.
        if (m_scaler->scratch.width() != image.width() || m_scaler->scratch.height() != image.height())
            m_scaler->scratch = YuvCanvas(image.width(), image.height());
        ok = !m_scaler->scratch.isNull()
            && m_scaler->scaling.run(
                src, crop, m_scaler->scratch, m_scaler->scratch.rect(), lanczos, bilinear, m_scaler->threads);
        if (ok)
            m_work.copyFrom(m_scaler->scratch, visible.translated(-image.topLeft()), visible.topLeft());
    }
    if (!ok)
        m_work.fill(visible, bt709::black);
}

std::optional<FrameCompositor::Scene> FrameCompositor::sceneAt(double now)
{
    if (!(m_config.showClicks || m_config.highlightCursor || m_config.showKeys))
        return std::nullopt;
    if (m_sceneSource)
        return m_sceneSource(now);
    return std::nullopt;
}

void FrameCompositor::drawOverlays(const Scene& scene, const VideoFrame& src, const QRect& crop,
    const compositing::Placement& placement, double now)
{
    if (!(scene.windowFrame.width() > 1 && scene.windowFrame.height() > 1) || !scene.windowFrame.isFinite())
        return;
    const compositing::PointMapping mapping { scene.windowFrame, QSize(src.width, src.height), crop.topLeft(),
        placement };
    const double ps = mapping.pointScale();
    if (!(ps > 0) || !std::isfinite(ps))
        return;

    // Bottom to top: highlight, rings (oldest first), badge; nothing reaches beyond the window.
    if (m_config.highlightCursor && mapping.contains(scene.cursor)) {
        const QPointF p = mapping.map(scene.cursor);
        if (const auto glow = OverlayRenderer::cursorHighlight(p.x(), p.y(), 30.0 * ps, m_content))
            YuvOverlay::fromImage(glow->image, glow->origin).blendOnto(m_work, m_content);
    }
    if (m_config.showClicks) {
        for (const auto& [point, time] : scene.clicks) {
            const double age = now - time;
            if (!(age >= 0 && age < 0.7) || !mapping.contains(point))
                continue;
            const QPointF p = mapping.map(point);
            if (const auto ring = OverlayRenderer::clickRing(p.x(), p.y(), age / 0.7, ps, m_content))
                YuvOverlay::fromImage(ring->image, ring->origin).blendOnto(m_work, m_content);
        }
    }
    if (m_config.showKeys && scene.keyText)
        drawBadge(*scene.keyText, ps);
}

void FrameCompositor::drawBadge(const QString& text, double ps)
{
    const std::pair<QString, long long> key { text, std::llround(ps * 1000.0) };
    YuvOverlay made;
    const YuvOverlay* badge = nullptr;
    if (const auto it = m_badges.find(key); it != m_badges.end()) {
        badge = &it->second;
    } else {
        const auto image = OverlayRenderer::keystrokeBadge(text, ps);
        if (!image)
            return;
        made = YuvOverlay::fromImage(*image, QPoint(0, 0));
        // Past 60 badges the cache starts over, the new one included.
        if (m_badges.size() >= 60) {
            m_badges.clear();
            badge = &made;
        } else {
            badge = &m_badges.emplace(key, std::move(made)).first->second;
        }
    }
    const QPoint at(roundToInt(m_contentRect.midX() - badge->rect.width() / 2.0),
        roundToInt(m_contentRect.maxY() - 28.0 * ps - badge->rect.height()));
    badge->blendAt(m_work, at, m_content);
}

void FrameCompositor::drawWebcam()
{
    if (!m_webcam)
        return;
    Webcam& cam = *m_webcam;
    // What the bubble and its shadow covered outside the window's area last time is static.
    const QRect& box = cam.box;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const bool contentRow = y >= m_content.top() && y <= m_content.bottom();
        auto restore = [&](int from, int to) {
            if (to > from)
                m_work.copyFrom(cam.saved, QRect(from - box.left(), y - box.top(), to - from, 1), QPoint(from, y));
        };
        if (!contentRow || m_content.isEmpty()) {
            restore(box.left(), box.right() + 1);
            continue;
        }
        restore(box.left(), std::min(m_content.left(), box.right() + 1));
        restore(std::max(m_content.right() + 1, box.left()), box.right() + 1);
    }

    if (cam.cameraChanged) {
        cam.cameraChanged = false;
        const VideoFrame& frame = cam.camera;
        const int side = std::min(frame.width, frame.height);
        const int target = cam.square.width();
        if (frame.isValid() && side > 0 && target > 0) {
            const QRect square((frame.width - side) / 2, (frame.height - side) / 2, side, side);
            if (cam.scaled.width() != target)
                cam.scaled = YuvCanvas(target, target);
            if (!cam.scaled.isNull()
                && cam.scaling.run(frame, square, cam.scaled, cam.scaled.rect(), SWS_BILINEAR, SWS_FAST_BILINEAR, 1)) {
                // Into the box where the bubble lies, mirrored when asked.
                const QRect visible = cam.square & box;
                for (int y = visible.top(); y <= visible.bottom(); ++y) {
                    const int v = y - cam.square.top();
                    for (int c = 0; c < 3; ++c) {
                        const std::uint8_t* from = cam.scaled.at(c, 0, v);
                        std::uint8_t* to = cam.placed.at(c, 0, y - box.top());
                        for (int x = visible.left(); x <= visible.right(); ++x) {
                            const int u = x - cam.square.left();
                            to[x - box.left()] = from[cam.mirror ? target - 1 - u : u];
                        }
                    }
                }
                cam.hasPicture = true;
            }
        }
    }
    if (!cam.hasPicture)
        return;
    for (int y = 0; y < box.height(); ++y) {
        const auto [first, last] = cam.rows[std::size_t(y)];
        if (first >= last)
            continue;
        const std::size_t offset = std::size_t(y) * box.width() + first;
        for (int c = 0; c < 3; ++c)
            mixRow(cam.fixed[c].data() + offset, cam.weight.data() + offset, cam.placed.at(c, first, y),
                cam.alpha.data() + offset, last - first, m_work.at(c, box.left() + first, box.top() + y));
    }
}

} // namespace bastovin

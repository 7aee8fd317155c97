#pragma once

#include "engine/CompositorGeometry.h"
#include "engine/InteractionTracker.h"
#include "engine/OverlayRenderer.h"
#include "engine/VideoFrame.h"
#include "engine/WriterConfiguration.h"
#include "engine/YuvCanvas.h"
#include "platform/media/MediaPtr.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace bastovin {

// Turns each captured window frame into one output frame of the canvas: crops it, fits it into
// the window's place, lays the cursor highlight, click rings and keystroke badge over it, puts it
// into the decorative frame (or on black) and adds the webcam bubble, straight into the encoder's
// YUV 4:2:0 picture (BT.709, limited range).
//
// Everything that stays the same for the recording (background, shadow, card corners, border, title
// bar, the bubble's shadow and ring) is prepared once, here in the constructor. Per frame only the
// window's area and the small overlays are computed: the window is converted 1:1 and, when its size
// on the canvas differs, scaled plane by plane with libswscale, its luma straight into the output
// picture and its chroma at full resolution into a working canvas, so that every layer and overlay
// can land on any pixel; the pixels where the window meets the frame get out = K·window + C with K
// and C fixed for the recording; the changed chroma is then filtered down to 4:2:0. Output pictures
// come from the writer's small pool and are reused: each is given the static frame once, when it is
// first seen, and from then on only the changed area.
//
// Runs on the writer's queue only; nothing here throws once constructed, and a frame that cannot
// be shown (an empty source) leaves the window's area black.
class FrameCompositor {
public:
    explicit FrameCompositor(const WriterConfiguration& config);
    ~FrameCompositor();
    FrameCompositor(const FrameCompositor&) = delete;
    FrameCompositor& operator=(const FrameCompositor&) = delete;

    // Composes `src` into `dst`, a YUV420P frame of the canvas size (a smaller one is left
    // alone). `nowSeconds` is the frame's time on the host clock, the clock of the tracker's
    // clicks and keys.
    void render(const VideoFrame& src, AVFrame* dst, double nowSeconds);
    // The newest webcam picture; shown from the next frame on until another arrives.
    void setCamera(VideoFrame frame);

    QRect contentPixels() const { return content_; }
    std::size_t badgeCacheSize() const { return badges_.size(); }
    // Whether the style's layers were built (false without a style, or when they could not be).
    bool hasStyleLayers() const { return styled_; }

private:
    struct WindowScaler;
    struct Webcam;

    void prepareStatic(const WriterConfiguration& config);
    void prepareWebcam(const WriterConfiguration& config);
    void saveEdgeChroma();
    void preparePoolFrame(AVFrame* dst);
    void drawWindow(const VideoFrame& src, const QRect& crop, const compositing::Placement& placement);
    void drawOverlays(const InteractionTracker::Snapshot& scene, const VideoFrame& src, const QRect& crop,
        const compositing::Placement& placement, double now);
    void drawBadge(const QString& text, double ps);
    void drawWebcam();
    void placeCamera();

    WriterConfiguration config_;
    QSize canvasSize_;
    RectD contentRect_;
    QRect content_;
    QRect dirty_;
    bool styled_ = false;
    bool windowOnly_ = false; // no frame, bubble or overlay, and the window fills the canvas

    YuvCanvas work_; // the static frame at first, then the chroma of each frame
    YuvPlanes target_; // this frame's planes: the output's luma (or the working one), the working chroma
    std::vector<std::uint8_t> edgeChroma_[2]; // the static chroma of dirty_'s last column
    EdgeSpans spans_;
    std::vector<const std::uint8_t*> knownPictures_;

    std::unique_ptr<WindowScaler> scaler_;
    std::unique_ptr<Webcam> webcam_;
    // Badges by text and point scale (in thousandths): a badge drawn at another scale is another
    // picture.
    std::map<std::pair<QString, long long>, YuvOverlay> badges_;
};

} // namespace bastovin

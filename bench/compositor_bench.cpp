// Composes screen-like window frames the way a recording does and prints the cost per frame:
// unstyled, styled, and styled with every overlay and the webcam bubble, beside a plain
// libswscale conversion that does the same scaling work (the window's pixels to the window's size
// on the canvas, same filter, into YUV 4:2:0).
//
//   compositor_bench [--frames N] [--dump DIR]
//
// Each case prints the median wall time per frame, then the median CPU time of the process
// per frame (all threads).
//
// --dump writes styled-all-<case>.png of a styled frame with all overlays for a person to look at.

#include "engine/FrameCompositor.h"
#include "platform/media/Scaler.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

using namespace bastovin;
using Clock = std::chrono::steady_clock;

namespace {

struct Case {
    const char* name;
    QSize window; // pixels
    double pixelsPerPoint;
    QSize canvas;
};

// Pictures that look like a desktop window: a toolbar, a side bar, lines of text and a coloured
// block that moves from one picture to the next.
std::vector<VideoFrame> screenLikeFrames(QSize size, double ppp, int count)
{
    std::vector<VideoFrame> frames;
    for (int i = 0; i < count; ++i) {
        auto image = std::make_shared<QImage>(size, QImage::Format_RGB32);
        image->fill(QColor(250, 250, 250));
        QPainter p(image.get());
        p.scale(ppp, ppp);
        const QSizeF points = QSizeF(size) / ppp;
        p.fillRect(QRectF(0, 0, points.width(), 40), QColor(53, 54, 58));
        p.fillRect(QRectF(0, 40, 220, points.height()), QColor(238, 240, 244));
        p.setFont(QFont(QString::fromLatin1(OverlayRenderer::fontFamily), 11));
        p.setPen(QColor(30, 30, 30));
        for (int line = 0; line * 18 + 70 < points.height(); ++line)
            p.drawText(QPointF(240, 70 + line * 18),
                QStringLiteral("%1  The quick brown fox jumps over the lazy dog; 0123456789 (%2)")
                    .arg(line)
                    .arg(i));
        QLinearGradient g(0, 0, 300, 200);
        g.setColorAt(0, QColor(255, 120, 40));
        g.setColorAt(1, QColor(40, 120, 255));
        p.fillRect(QRectF(300 + 20 * i, 120 + 10 * i, 300, 200), g);
        p.end();
        frames.push_back(VideoFrame::fromImage(*image));
    }
    return frames;
}

// The layout a recording start makes for this window on this canvas.
FrameLayout layoutFor(const Case& c, const FrameStyle& style)
{
    const double s = c.pixelsPerPoint, cw = c.window.width(), ch = c.window.height();
    const double W = c.canvas.width(), H = c.canvas.height();
    FrameLayout l;
    l.canvas = { W, H };
    if (!style.enabled) {
        l.card = { 0, 0, W, H };
        l.unit = W / std::max(1.0, cw) * s;
        return l;
    }
    const double tb = style.titleBar != TitleBarStyle::none ? 28 * s : 0;
    const double d = ch + tb;
    const double pad = style.paddingPercent / 100 * std::min(cw, d) * 2;
    const double fit = std::min(H / (d + pad), W / (cw + pad));
    const double cardW = std::round(fit * cw), cardH = std::round(fit * d);
    l.card = { std::round((W - cardW) / 2), std::round((H - cardH) / 2), cardW, cardH };
    l.titleBarHeight = std::round(fit * tb);
    l.unit = s * fit;
    l.cornerRadius = style.cornerRadius * l.unit;
    return l;
}

FrameStyle benchStyle()
{
    FrameStyle style;
    style.enabled = true;
    style.background = BackgroundPreset::midnight;
    style.paddingPercent = 8;
    style.cornerRadius = 14;
    style.shadow = 0.6;
    style.borderWidth = 1;
    style.titleBar = TitleBarStyle::dark;
    return style;
}

media::FramePtr outputPicture(QSize size)
{
    media::FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = size.width();
    f->height = size.height();
    if (av_frame_get_buffer(f.get(), 0) < 0)
        std::abort();
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process (the scaler's threads included), in milliseconds: on a machine
// busy with other work the wall clock says more about the others than about us.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The desktop an interaction tracker sees: a mouse going round in the window, a click every
// 0.2 s, and a shortcut.
struct FakeDesktop {
    QPointF mouse;
    double now = 0;
};

// One compositor fed like a recording: a pool of three output pictures, a tracker whose cursor
// moves and whose clicks come and go, and a 30 fps camera under a 60 fps recording.
struct Composing {
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<InteractionTracker> tracker;
    RectD windowFrame;
    std::unique_ptr<FrameCompositor> compositor;
    std::vector<media::FramePtr> pool;
    std::vector<VideoFrame> pictures;
    std::vector<VideoFrame> camera;
    std::vector<double> times, cpu;
    int frame = 0;

    Composing(WriterConfiguration config, const std::vector<VideoFrame>& windowPictures,
        const std::vector<VideoFrame>& cameraPictures)
        : pictures(windowPictures)
        , camera(cameraPictures)
    {
        InteractionTracker::Desktop fake;
        fake.mouseLocation = [d = desktop] { return d->mouse; };
        fake.now = [d = desktop] { return d->now; };
        tracker = InteractionTracker::create(std::move(fake));
        windowFrame = { 200, 100, pictures[0].width / config.pixelsPerPoint,
            pictures[0].height / config.pixelsPerPoint };
        tracker->start(windowFrame, std::nullopt, false, false);
        tracker->recordKey({ 0x73, QStringLiteral("S"), x11::kSuper });
        config.interaction = tracker;
        compositor = std::make_unique<FrameCompositor>(config);
        const QSize canvas(int(config.layout.canvas.w), int(config.layout.canvas.h));
        for (int i = 0; i < 3; ++i)
            pool.push_back(outputPicture(canvas));
    }

    void step(bool timed)
    {
        const double now = frame / 60.0;
        desktop->now = now;
        desktop->mouse = { windowFrame.x + windowFrame.w * (0.5 + 0.3 * std::sin(now * 3)),
            windowFrame.y + windowFrame.h * (0.5 + 0.3 * std::cos(now * 3)) };
        if (frame % 12 == 0) { // a click every 0.2 s: three rings at a time
            tracker->recordClick({ windowFrame.x + windowFrame.w * (0.2 + 0.1 * (frame / 12 % 6)),
                windowFrame.y + windowFrame.h * 0.4 });
            if (frame % 60 == 0) // the badge stays up
                tracker->recordKey({ 0x73, QStringLiteral("S"), x11::kSuper });
        }
        if (!camera.empty() && frame % 2 == 0)
            compositor->setCamera(camera[std::size_t(frame / 2) % camera.size()]);
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        compositor->render(pictures[std::size_t(frame) % pictures.size()],
            pool[std::size_t(frame) % pool.size()].get(), now);
        if (timed) {
            times.push_back(msSince(start));
            cpu.push_back(cpuMs() - cpuStart);
        }
        ++frame;
    }

    bool dump(const QString& path) const
    {
        const AVFrame* last = pool[std::size_t(frame - 1) % pool.size()].get();
        return YuvCanvas::from420(last).toImage().save(path);
    }
};

// The same scaling work done by libswscale alone: window pixels to the window's size on the canvas,
// Lanczos, straight into YUV 4:2:0.
struct PlainConversion {
    media::SwsPtr context;
    media::FramePtr dst;
    std::vector<VideoFrame> pictures;
    std::vector<double> times, cpu;
    int frame = 0;

    PlainConversion(const std::vector<VideoFrame>& windowPictures, QSize to)
        : pictures(windowPictures)
    {
        const QSize from(pictures[0].width, pictures[0].height);
        context = media::makeBgrxToYuvScaler(from.width(), from.height(), to.width(), to.height(),
            AV_PIX_FMT_YUV420P, SWS_LANCZOS | SWS_ACCURATE_RND, 1);
        if (!context)
            std::abort();
        dst = outputPicture(to);
    }

    void step(bool timed)
    {
        const VideoFrame& p = pictures[std::size_t(frame++) % pictures.size()];
        media::FramePtr src(av_frame_alloc());
        src->format = AV_PIX_FMT_BGR0;
        src->width = p.width;
        src->height = p.height;
        src->buf[0] = av_buffer_create(
            const_cast<std::uint8_t*>(p.data), std::size_t(p.stride) * p.height, [](void*, std::uint8_t*) {},
            nullptr, AV_BUFFER_FLAG_READONLY);
        src->data[0] = const_cast<std::uint8_t*>(p.data);
        src->linesize[0] = p.stride;
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        if (sws_scale_frame(context.get(), dst.get(), src.get()) < 0)
            std::abort();
        if (timed) {
            times.push_back(msSince(start));
            cpu.push_back(cpuMs() - cpuStart);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int frames = 120;
    QString dumpDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
            frames = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--dump") && i + 1 < args.size())
            dumpDir = args[++i];
    }
    if (!dumpDir.isEmpty())
        QDir().mkpath(dumpDir);

    const Case cases[] = {
        { "1080p, window 1920x1080", { 1920, 1080 }, 1, { 1920, 1080 } },
        { "1080p, window 2880x1800", { 2880, 1800 }, 2, { 1920, 1080 } },
        { "2160p, window 3840x2160", { 3840, 2160 }, 2, { 3840, 2160 } },
    };
    std::printf("compositor_bench: median of %d frames per row, scaling on one thread\n", frames);
    std::printf("%-26s %10s %10s %12s %12s\n", "case", "unstyled", "styled", "styled-all", "plain-conv");
    double ratio = 0;
    int caseIndex = 0;
    for (const Case& c : cases) {
        const int n = c.canvas.height() > 1080 ? std::max(1, frames / 3) : frames;
        const auto pictures = screenLikeFrames(c.window, c.pixelsPerPoint, 4);
        const auto camera = screenLikeFrames({ 1280, 720 }, 1, 2);

        WriterConfiguration plain;
        plain.layout = layoutFor(c, FrameStyle {});
        plain.pixelsPerPoint = c.pixelsPerPoint;
        WriterConfiguration styled = plain;
        styled.style = benchStyle();
        styled.layout = layoutFor(c, styled.style);
        styled.windowTitle = QStringLiteral("Bastovin — benchmark window");
        WriterConfiguration all = styled;
        all.showClicks = all.highlightCursor = all.showKeys = true;
        all.webcam = WebcamPlacement { WebcamCorner::bottomRight, WebcamSize::medium, true };
        // The plain conversion scales the window to the size it has on the styled canvas.
        const compositing::Placement placement
            = compositing::place(c.window, compositing::contentRect(styled.layout));

        Composing unstyledRun(plain, pictures, {}), styledRun(styled, pictures, {}),
            allRun(all, pictures, camera);
        PlainConversion plainRun(pictures, placement.image.size());
        // Interleaved, so that all four see the same machine.
        for (int i = 0; i < n + 5; ++i) {
            const bool timed = i >= 5;
            unstyledRun.step(timed);
            styledRun.step(timed);
            allRun.step(timed);
            plainRun.step(timed);
        }
        if (!dumpDir.isEmpty()) {
            const QString path = QDir(dumpDir).filePath(QStringLiteral("styled-all-%1.png").arg(caseIndex));
            std::printf("  %s %s\n", allRun.dump(path) ? "wrote" : "could not write", qPrintable(path));
        }
        const double plainMs = median(plainRun.times), allMs = median(allRun.times);
        std::printf("%-26s %8.2fms %8.2fms %10.2fms %10.2fms   (window drawn at %dx%d)\n", c.name,
            median(unstyledRun.times), median(styledRun.times), allMs, plainMs, placement.image.width(),
            placement.image.height());
        std::printf("%-26s %8.2fms %8.2fms %10.2fms %10.2fms\n", "  cpu time", median(unstyledRun.cpu),
            median(styledRun.cpu), median(allRun.cpu), median(plainRun.cpu));
        if (caseIndex == 0)
            ratio = allMs / plainMs;
        ++caseIndex;
    }
    std::printf("ratio styled-all/plain-conversion: %.2f\n", ratio);
    return 0;
}

// Throughput of the writer against the ffmpeg command line on the same frames and settings.
//
//   writer_bench [--size WxH] [--fps N] [--seconds S] [--codec h264|hevc] [--cores N]
//                [--preset NAME] [--bitrate BITS] [--runs N] [--no-realtime] [--keep DIR] [--styled]
//
// --styled records the frames as a window in the decorative frame (gradient, 8 % padding,
// corner radius 14, shadow 0.6, a 1-point border, a dark title bar): the window is scaled into
// its card on the canvas. The peer still converts the plain frames, so only the speeds compare;
// the last line then gives ours against real time.
//
// Both sides get the same deterministic screen-like BGRA frames (rows of text, a scrolling
// area, a moving window), the same encoder settings and the same cores. Ours is fed as fast
// as the writer takes frames; the peer reads them from a raw file. The two take turns for
// N runs each (2 by default) and the faster run of each counts, which keeps a passing load
// on the machine from deciding the ratio. Prints one table, then
// `ratio ours/peer throughput: X.XX` as its last line.
#include "engine/WriterService.h"

#include "BenchProcess.h"
#include "platform/Processors.h"
#include "platform/media/Mp4Writer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <qcoro/qcorotask.h>
#include <random>
#include <sys/resource.h>
#include <thread>

using namespace bastovin;

namespace {

// Zero or empty settings are placeholders: main works out a bit rate when it is 0 or less, an
// empty preset takes the writer's default, and 0 cores adds no thread pool limit to the x265
// arguments.
struct Options {
    int width = 1920;
    int height = 1080;
    int fps = 60;
    double seconds = 10;
    VideoCodec codec = VideoCodec::h264;
    int cores = 0;
    QString preset;
    std::int64_t bitrate = 0;
    int runs = 2;
    bool realtime = true;
    QString keep;
    bool styled = false;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
        "usage: writer_bench [--size WxH] [--fps N] [--seconds S] [--codec h264|hevc] "
        "[--cores N] [--preset NAME] [--bitrate BITS] [--runs N] [--no-realtime] [--keep DIR] [--styled]\n");
    std::exit(2);
}

// Walks the arguments from index 1, since index 0 is the program itself. Malformed input ends in
// usage(), which does not return, so a caller only gets options that passed the checks at the end.
Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Captures i by reference: reading a value also moves the loop past it, so the value is
        // not taken for an option on the next turn.
        auto value = [&] {
            if (i + 1 >= args.size())
                usage();
            return args[++i];
        };
        bool ok = true;
        if (a == QLatin1String("--size")) {
            const auto parts = value().split(QLatin1Char('x'));
            if (parts.size() != 2)
                usage();
            o.width = parts[0].toInt(&ok);
            // The height is converted only after a good width; otherwise its success would
            // overwrite the failure held in ok.
            if (ok)
                o.height = parts[1].toInt(&ok);
        } else if (a == QLatin1String("--fps")) {
            o.fps = value().toInt(&ok);
        } else if (a == QLatin1String("--seconds")) {
            o.seconds = value().toDouble(&ok);
        } else if (a == QLatin1String("--codec")) {
            const QString c = value();
            if (c != QLatin1String("h264") && c != QLatin1String("hevc"))
                usage();
            o.codec = c == QLatin1String("hevc") ? VideoCodec::hevc : VideoCodec::h264;
        } else if (a == QLatin1String("--cores")) {
            o.cores = value().toInt(&ok);
        } else if (a == QLatin1String("--preset")) {
            o.preset = value();
        } else if (a == QLatin1String("--bitrate")) {
            o.bitrate = value().toLongLong(&ok);
        } else if (a == QLatin1String("--runs")) {
            o.runs = value().toInt(&ok);
        } else if (a == QLatin1String("--no-realtime")) {
            o.realtime = false;
        } else if (a == QLatin1String("--keep")) {
            o.keep = value();
        } else if (a == QLatin1String("--styled")) {
            o.styled = true;
        } else {
            usage();
        }
        if (!ok)
            usage();
    }
    // Both sides must be even because 4:2:0 video stores colour at half the width and height. The
    // lower bound of 16 matches the smallest moving window that ScreenFrames draws, so that window
    // fits into any accepted size.
    if (o.width < 16 || o.height < 16 || o.width % 2 || o.height % 2 || o.fps < 1 || o.seconds <= 0
        || o.runs < 1)
        usage();
    return o;
}

// ---- frames -----------------------------------------------------------------------------

struct Image {
    // Rows are packed without padding, so the stride is w * 4 bytes. The row copies in
    // ScreenFrames and the headerless raw file both depend on this.
    int w = 0, h = 0;
    std::vector<std::uint8_t> px; // BGRA
    // Does no bounds check; callers keep x and y inside the image or clip first, as fill does.
    std::uint8_t* at(int x, int y) { return px.data() + (static_cast<size_t>(y) * w + x) * 4; }
    // Fills the half-open rectangle from (x0, y0) up to but not including (x1, y1), clipped to the
    // image, so coordinates outside it are harmless. The colour is 0xRRGGBB: 0xaa2200 is stored as
    // the bytes 00, 22, aa, ff.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t rgb)
    {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                auto* p = at(x, y);
                p[0] = rgb & 0xff;
                p[1] = (rgb >> 8) & 0xff;
                p[2] = (rgb >> 16) & 0xff;
                p[3] = 255;
            }
    }
};

// Lines of "text": words of glyphs from a small made-up font, in a few syntax colours.
void drawText(Image& img, int x0, int y0, int x1, int y1, std::uint32_t background, unsigned seed)
{
    // Built on the first call and shared by later ones. Each row keeps seven bits, and masking one
    // draw with the OR of two others leaves about three bits in eight set, which gives thin,
    // letter-like strokes.
    static const auto font = [] {
        std::vector<std::array<std::uint16_t, 11>> glyphs(64);
        std::minstd_rand r(7);
        for (auto& g : glyphs)
            for (auto& row : g)
                row = static_cast<std::uint16_t>(r() & 0x7f & (r() | r()));
        return glyphs;
    }();
    const std::uint32_t colours[] = { 0x202020, 0x0033aa, 0xaa2200, 0x117711, 0x7a3e9d };
    img.fill(x0, y0, x1, y1, background);
    std::minstd_rand r(seed);
    // Lines are 18 pixels apart for glyphs 11 pixels high, and the loop stops before a glyph could
    // cross the bottom edge.
    for (int y = y0 + 4; y + 11 < y1; y += 18) {
        int x = x0 + 8 + static_cast<int>(r() % 4) * 16;
        // Lines end between 40 and 99 percent of the width: an area 1000 pixels wide gets ends
        // from 400 to 990, so the right margin is ragged like real text.
        const int lineEnd = x0 + static_cast<int>((x1 - x0) * (0.4 + (r() % 60) / 100.0));
        // The line end is tested only between words. A word begun before it may run past it, but
        // the letter loop still stops at x1.
        while (x + 8 < std::min(lineEnd, x1)) {
            const int letters = 2 + static_cast<int>(r() % 8);
            const std::uint32_t c = colours[r() % 5];
            for (int l = 0; l < letters && x + 8 < x1; ++l, x += 8) {
                const auto& g = font[r() % font.size()];
                // Bit 0 of a row is its leftmost pixel. Only set bits are painted, so the
                // background filled earlier shows through.
                for (int gy = 0; gy < 11; ++gy)
                    for (int gx = 0; gx < 7; ++gx)
                        if (g[gy] >> gx & 1)
                            img.fill(x + gx, y + gy, x + gx + 1, y + gy + 1, c);
            }
            x += 8;
        }
    }
}

// A desktop with an editor whose text scrolls, a static chat window, and a smaller window
// moving across both.
class ScreenFrames {
public:
    // Draws every picture up front, so the timed runs only hand out finished frames. That costs
    // memory: 120 frames of 1920x1080 at 4 bytes a pixel take about 995 MB, which is why main
    // limits the count.
    ScreenFrames(int w, int h, int count)
    {
        Image base { w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4) };
        // A vertical gradient with red fixed at 0x10: green climbs from 0x20 towards 0x50 and blue
        // from 0x30 towards 0x70, so neighbouring rows differ only slightly.
        for (int y = 0; y < h; ++y)
            base.fill(0, y, w, y + 1, (0x20 + y * 0x30 / h) << 8 | (0x30 + y * 0x40 / h) | 0x100000);
        // Editor frame and title bar; its text area scrolls.
        ex0_ = w * 5 / 100, ey0_ = h * 6 / 100, ex1_ = w * 64 / 100, ey1_ = h * 94 / 100;
        base.fill(ex0_, ey0_, ex1_, ey1_, 0xdddddd);
        base.fill(ex0_, ey0_, ex1_, ey0_ + 28, 0xbbbbbb);
        // From here on ey0_ is the top of the scrolling text, below the title bar, and no longer
        // the top of the editor window.
        ey0_ += 28;
        // Tall enough for the visible area plus one scroll step per frame, so the row copies below
        // stay inside it. At 1920x1080 with 120 frames that is 923 + 360 = 1283 rows.
        document_ = Image { ex1_ - ex0_, (ey1_ - ey0_) + count * kScroll, {} };
        document_.px.resize(static_cast<size_t>(document_.w) * document_.h * 4);
        drawText(document_, 0, 0, document_.w, document_.h, 0xfafafa, 1);
        // Chat window, static.
        base.fill(w * 67 / 100, h * 10 / 100, w * 96 / 100, h * 90 / 100, 0x303030);
        drawText(base, w * 67 / 100, h * 10 / 100 + 28, w * 96 / 100, h * 90 / 100, 0x1e1e1e, 2);
        // The moving window.
        sprite_ = Image { std::max(16, w / 4), std::max(16, h / 4), {} };
        sprite_.px.resize(static_cast<size_t>(sprite_.w) * sprite_.h * 4);
        drawText(sprite_, 0, 0, sprite_.w, sprite_.h, 0xfff8e0, 3);
        // The title bar and the solid block are painted over the text, so they must come after
        // drawText, whose background fill would erase them.
        sprite_.fill(0, 0, sprite_.w, 24, 0x4060c0);
        sprite_.fill(sprite_.w / 2, 40, sprite_.w - 10, sprite_.h - 10, 0x30a060);

        frames_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Each frame starts as a full copy of the static desktop. The text is laid on next and
            // the moving window last, so that window covers whatever it passes.
            auto img = std::make_shared<Image>(base);
            for (int y = ey0_; y < ey1_; ++y)
                std::memcpy(img->at(ex0_, y), document_.at(0, y - ey0_ + i * kScroll), (ex1_ - ex0_) * 4);
            // The window moves 6 pixels a frame and jumps back to the left edge at the end of its
            // span. At 1920 wide it is 480 wide, the span is 1440, and it wraps after 240 frames;
            // the copied rows never cross the right edge.
            const int span = std::max(1, w - sprite_.w);
            const int sx = (i * 6) % span;
            // The sine keeps the factor between 0.1 and 0.9, so the window always lies wholly
            // inside the height.
            const int sy = static_cast<int>((h - sprite_.h) * (0.5 + 0.4 * std::sin(i / 40.0)));
            for (int y = 0; y < sprite_.h; ++y)
                std::memcpy(img->at(sx, sy + y), sprite_.at(0, y), sprite_.w * 4);
            frames_.push_back(std::move(img));
        }
    }

    int count() const { return static_cast<int>(frames_.size()); }
    // Indices past the last picture wrap around: with 120 pictures, frame 120 shows picture 0
    // again under its own pts. The peer sees the same sequence because ffmpeg loops the raw file.
    VideoFrame frame(int i, std::int64_t pts) const
    {
        const auto& img = frames_[static_cast<size_t>(i % count())];
        return { img->w, img->h, img->w * 4, img->px.data(), img, pts };
    }
    // Writes the pictures back to back with no header, so a reader has to be told the size, pixel
    // format and frame rate. A short write, such as on a full disk, counts as failure.
    bool writeRaw(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        for (const auto& img : frames_)
            if (f.write(reinterpret_cast<const char*>(img->px.data()), qint64(img->px.size()))
                != qint64(img->px.size()))
                return false;
        return true;
    }

private:
    static constexpr int kScroll = 3;
    int ex0_, ey0_, ex1_, ey1_;
    Image document_;
    Image sprite_;
    std::vector<std::shared_ptr<Image>> frames_;
};

// ---- runs -------------------------------------------------------------------------------

struct Result {
    // The defaults describe a failed run: an early return leaves ok false and fps 0. The run
    // functions leave bitrate and ssimSource alone; main fills them from the finished files.
    double fps = 0;
    double cpuMsPerFrame = 0;
    double bitrate = 0;
    double ssimSource = 0;
    int dropped = 0;
    bool ok = false;
};

// User plus system time of all threads in this process. Child processes are not included, so
// ffmpeg's work never shows up here. Callers use the difference of two readings.
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Describes the output for both kinds of run. Without styling the card covers the whole canvas, so
// the picture is neither moved nor scaled.
WriterConfiguration configuration(const Options& o, const QString& path)
{
    WriterConfiguration c;
    c.outputURL = path;
    c.codec = o.codec;
    c.layout.canvas = { double(o.width), double(o.height) };
    c.layout.card = { 0, 0, double(o.width), double(o.height) };
    c.fps = o.fps;
    c.videoBitrate = o.bitrate;
    if (o.styled) {
        // The window is as large as the canvas, one pixel per point; the layout a recording
        // start makes for it.
        c.style.enabled = true;
        c.style.background = BackgroundPreset::midnight;
        c.style.paddingPercent = 8;
        c.style.cornerRadius = 14;
        c.style.shadow = 0.6;
        c.style.borderWidth = 1;
        c.style.titleBar = TitleBarStyle::dark;
        c.windowTitle = QStringLiteral("writer_bench");
        const double w = o.width, h = o.height, tb = 28, d = h + tb;
        // Padding is a share of the shorter side of the window with its title bar, counted for
        // both edges. At 1920x1080 the height with the bar is 1108, so pad is 0.08 * 1108 * 2 =
        // 177.28.
        const double pad = c.style.paddingPercent / 100 * std::min(w, d) * 2;
        // The tighter direction decides the scale: 1080 / 1285.28 = 0.840 against 1920 / 2097.28 =
        // 0.915 gives 0.840, and so a card of 1613x931 placed at (154, 75).
        const double fit = std::min(h / (d + pad), w / (w + pad));
        const double cardW = std::round(fit * w), cardH = std::round(fit * d);
        c.layout.card = { std::round((w - cardW) / 2), std::round((h - cardH) / 2), cardW, cardH };
        c.layout.titleBarHeight = std::round(fit * tb);
        c.layout.unit = fit;
        c.layout.cornerRadius = c.style.cornerRadius * fit;
    }
    return c;
}

// Lets the synchronous runs wait for the writer's asynchronous finish. A std::exception thrown
// while finishing is printed and turned into false, so one failed run still reaches main's normal
// error path.
bool finishAndWait(WriterService& writer)
{
    bool ok = false;
    // The writer and the result go in as parameters because a coroutine copies its parameters into
    // its own frame, whereas captures would stay in the lambda object.
    auto run = [](WriterService* w, bool* out) -> QCoro::Task<> {
        try {
            co_await w->finish();
            *out = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "writer: %s\n", e.what());
        }
    };
    QCoro::waitFor(run(&writer, &ok));
    return ok;
}

// Measures top speed by giving the writer a simulated clock that follows the frames' own times.
// However fast the frames are fed, the writer sees them arrive at the nominal rate. Creating and
// finishing the writer both count towards the time.
Result runOurs(const Options& o, const ScreenFrames& frames, int total, const QString& path)
{
    Result r;
    // Shared and atomic because the environment's callback and the queued jobs each hold it, and
    // they may run on a different thread from this one.
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);
    WriterEnvironment env;
    env.hostNow = [now] { return now->load(); };
    env.videoPreset = o.preset.toStdString();
    env.encoderCores = o.cores;

    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    auto writer = WriterService::create(configuration(o, path), env);
    writer->start();
    for (int i = 0; i < total; ++i) {
        // Computed from the index each time, so rounding does not add up: at 60 fps frame 1 is at
        // 16,666,666 ns and frame 60 at exactly one second.
        const std::int64_t pts = std::int64_t(i) * 1'000'000'000 / o.fps;
        // The clock is set before the frame is appended, so a frame is not ahead of the time the
        // writer reads. Waiting for readiness holds the feed to the writer's pace. The writer and
        // the frames are captured by reference and must outlive the queued jobs.
        writer->queue().post([&writer, &frames, now, i, pts] {
            now->store(pts);
            writer->waitUntilReadyForVideo();
            writer->appendVideo(frames.frame(i, pts));
        });
        if (i % 16 == 15) // keep the queue short
            writer->queue().sync([] {});
    }
    // Moves the clock one frame period past the last pts before finishing: 600 frames at 60 fps
    // end at 10 s, while the last frame starts at about 9.983 s. It goes through the queue to come
    // after the posted frames.
    writer->queue().sync([&] { now->store(std::int64_t(total) * 1'000'000'000 / o.fps); });
    r.ok = finishAndWait(*writer);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.fps = total / wall;
    r.cpuMsPerFrame = (cpuSeconds() - cpu0) * 1000 / total;
    r.dropped = writer->droppedFrames();
    return r;
}

// Feeds frames at their real pace against the real clock and never waits for the writer to be
// ready, so the dropped count shows whether it keeps up. Only ok and dropped are filled in.
Result runOursRealtime(const Options& o, const ScreenFrames& frames, int total, const QString& path)
{
    Result r;
    auto writer = WriterService::create(configuration(o, path), [&] {
        WriterEnvironment env;
        env.videoPreset = o.preset.toStdString();
        env.encoderCores = o.cores;
        return env;
    }());
    writer->start();
    const auto start = std::chrono::steady_clock::now();
    // Each deadline counts from the common start rather than from the previous wake-up, so one
    // late wake-up does not delay the frames after it.
    for (int i = 0; i < total; ++i) {
        std::this_thread::sleep_until(
            start + std::chrono::nanoseconds(std::int64_t(i) * 1'000'000'000 / o.fps));
        // The timestamp is the moment the thread really woke, so it carries the jitter a live
        // capture would have.
        const std::int64_t pts = hostclock::nowNs();
        writer->queue().post([&writer, &frames, i, pts] { writer->appendVideo(frames.frame(i, pts)); });
    }
    r.ok = finishAndWait(*writer);
    r.dropped = writer->droppedFrames();
    return r;
}

// Runs a program to its end with no time limit and returns its standard output. If it cannot start
// or exits with an error, its messages are printed, the result is empty and errors stays
// untouched, so callers detect failure by finding nothing to parse.
QString run(const QString& program, const QStringList& args, QString* errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Used both for the peer's encoding and for the source side of the SSIM measurement. If the two
// differed, the peer's score would include a conversion difference on top of its coding loss.
const QString kConversion
    = QStringLiteral("scale=out_color_matrix=bt709:out_range=tv:flags=bicubic,format=yuv420p");

// Takes the figures from the line that ffmpeg's -benchmark option prints on standard error, so
// they cover reading and converting the raw frames as well as encoding them.
Result runPeer(const Options& o, const QString& raw, int total, const QString& path)
{
    Result r;
    // Asks the writer itself for its default, so both sides stay on the same preset when that
    // default changes.
    const QString preset = o.preset.isEmpty()
        ? QString::fromLatin1(media::Mp4Writer::defaultPreset(
            o.codec == VideoCodec::hevc ? media::VideoEncoding::Hevc : media::VideoEncoding::H264))
        : o.preset;
    // Options before -i describe the raw input, which has no header. The input loops without end,
    // and -frames:v stops it at the same number of frames our side gets.
    QStringList args { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
        QStringLiteral("-benchmark"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
        QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-video_size"),
        QStringLiteral("%1x%2").arg(o.width).arg(o.height), QStringLiteral("-framerate"),
        QString::number(o.fps), QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"),
        raw, QStringLiteral("-frames:v"), QString::number(total), QStringLiteral("-vf"), kConversion };
    if (o.codec == VideoCodec::hevc) {
        QString params = QStringLiteral("bframes=0:open-gop=0:log-level=error");
        if (o.cores > 0)
            params += QStringLiteral(":pools=%1").arg(o.cores);
        args += { QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"), preset,
            QStringLiteral("-x265-params"), params, QStringLiteral("-tag:v"), QStringLiteral("hvc1") };
    } else {
        args += { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), preset,
            QStringLiteral("-profile:v"), QStringLiteral("high") };
    }
    // A keyframe at least every two seconds, 120 frames at 60 fps, and no B-frames. The MP4 is
    // written in fragments of 5,000,000 microseconds, which is 5 s.
    args += { QStringLiteral("-b:v"), QString::number(o.bitrate), QStringLiteral("-g"),
        QString::number(2 * o.fps), QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-colorspace"),
        QStringLiteral("bt709"), QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
        QStringLiteral("-color_trc"), QStringLiteral("bt709"), QStringLiteral("-color_range"),
        QStringLiteral("tv"), QStringLiteral("-movflags"),
        QStringLiteral("+empty_moov+default_base_moof+delay_moov"), QStringLiteral("-frag_duration"),
        QStringLiteral("5000000"), path };
    QString errors;
    run(QStringLiteral("ffmpeg"), args, &errors);
    // When ffmpeg failed, errors is still empty, nothing matches and the default Result reports
    // the failure.
    auto m
        = QRegularExpression(QStringLiteral(R"(bench: utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s)"))
              .match(errors);
    if (!m.hasMatch())
        return r;
    r.ok = true;
    // Group 3 is elapsed time, groups 1 and 2 are user and system CPU time: 600 frames with an
    // rtime of 4 s make 150 fps.
    r.fps = total / m.captured(3).toDouble();
    r.cpuMsPerFrame = (m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000 / total;
    return r;
}

double videoBitrate(const QString& path)
{
    const auto json = QJsonDocument::fromJson(run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
            QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_streams"), path })
                                                  .toUtf8());
    // ffprobe writes bit_rate as a JSON string, so the value is read as text first and only then
    // converted to a number.
    return json.object()[QLatin1String("streams")]
        .toArray()[0]
        .toObject()[QLatin1String("bit_rate")]
        .toString()
        .toDouble();
}

// Compares two videos through an ffmpeg filter graph and discards the output; the score is read
// from the summary on standard error. 1 means identical pictures, and 0 also stands for a
// comparison that gave no score.
double ssim(const QStringList& inputs, const QString& graph)
{
    QString errors;
    run(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin") } + inputs
            + QStringList { QStringLiteral("-lavfi"), graph, QStringLiteral("-f"), QStringLiteral("null"),
                QStringLiteral("-") },
        &errors);
    auto m = QRegularExpression(QStringLiteral(R"(All:([0-9.]+))")).match(errors);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

double ssimAgainstSource(const Options& o, const QString& file, const QString& raw)
{
    // Input 0 is the encoded file and input 1 the raw frames, as the graph's labels expect. The
    // raw input loops forever, so shortest=1 is what ends the comparison with the encoded file.
    return ssim({ QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("rawvideo"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-video_size"),
                    QStringLiteral("%1x%2").arg(o.width).arg(o.height), QStringLiteral("-framerate"),
                    QString::number(o.fps), QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                    QStringLiteral("-i"), raw },
        QStringLiteral("[1:v]%1[source];[0:v][source]ssim=shortest=1").arg(kConversion));
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so every thread of ours and the peer's inherit the limit. The
    // styled frame draws text: a GUI application.
    Options o = parse(bench::commandLine(argc, argv));
    bench::prepareProcess(o.cores);
    QGuiApplication app(argc, argv);

    const int total = static_cast<int>(std::lround(o.seconds * o.fps));
    // For 1920x1080 at 60 fps this gives 12,441,600 bit/s with H.264 and 8,087,040 with HEVC. It
    // is stored in the options so that both encoders and the table use the same target.
    if (o.bitrate <= 0) // the medium quality: 0.1 bit per pixel per frame, less for HEVC
        o.bitrate = static_cast<std::int64_t>(
            o.fps * double(o.width) * o.height * 0.1 * (o.codec == VideoCodec::hevc ? 0.65 : 1.0));
    // Deletes itself and its contents when main returns, so without --keep the raw frames and
    // videos do not pile up. It must stay alive until the last measurement has read them.
    QTemporaryDir temp;
    const QString dir = o.keep.isEmpty() ? temp.path() : o.keep;
    QDir().mkpath(dir);
    const QString raw = dir + QStringLiteral("/frames.raw");
    const QString ours = dir + QStringLiteral("/ours.mp4");
    const QString peer = dir + QStringLiteral("/peer.mp4");

    // At most two seconds of distinct pictures are made, which bounds both memory and the raw
    // file. A 10 s run at 60 fps shows its 120 pictures five times.
    const ScreenFrames frames(o.width, o.height, std::min(total, 2 * o.fps));
    if (!frames.writeRaw(raw)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(raw));
        return 1;
    }

    // The best run of ours and of the peer. They are chosen independently, so the two may come
    // from different rounds.
    Result a, b;
    for (int run = 0; run < o.runs; ++run) {
        // The writer takes another name rather than replace a file: the last run's goes first.
        QFile::remove(ours);
        Result x = runOurs(o, frames, total, ours);
        Result y = runPeer(o, raw, total, peer);
        if (!x.ok || !y.ok) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        // Copies the whole Result, so CPU time and drops belong to the same run as the speed. It
        // would also overwrite the bit rate and SSIM, which is why those are filled in after the
        // loop.
        if (x.fps > a.fps)
            a = x;
        if (y.fps > b.fps)
            b = y;
    }
    Result rt;
    if (o.realtime) {
        QFile::remove(dir + QStringLiteral("/ours-realtime.mp4"));
        rt = runOursRealtime(o, frames, total, dir + QStringLiteral("/ours-realtime.mp4"));
    }
    // These measurements read the files the last round left behind, whichever round was the
    // fastest.
    a.bitrate = videoBitrate(ours);
    b.bitrate = videoBitrate(peer);
    // A styled recording is not the source picture: only the peer's can be compared with it.
    a.ssimSource = o.styled ? 0 : ssimAgainstSource(o, ours, raw);
    b.ssimSource = ssimAgainstSource(o, peer, raw);
    const double crossSsim = o.styled
        ? 0
        : ssim({ QStringLiteral("-i"), ours, QStringLiteral("-i"), peer }, QStringLiteral("[0:v][1:v]ssim"));

    const QString preset = o.preset.isEmpty()
        ? QString::fromLatin1(media::Mp4Writer::defaultPreset(
            o.codec == VideoCodec::hevc ? media::VideoEncoding::Hevc : media::VideoEncoding::H264))
        : o.preset;
    std::printf("writer_bench: %dx%d at %d fps, %d frames, %s %s, target %.2f Mbit/s, %d cores, best of %d "
                "runs%s\n",
        o.width, o.height, o.fps, total, o.codec == VideoCodec::hevc ? "hevc" : "h264", qPrintable(preset),
        o.bitrate / 1e6, usableProcessors(), o.runs, o.styled ? ", ours styled" : "");
    std::printf(
        "%-16s %9s %14s %9s %10s %16s\n", "", "fps", "CPU ms/frame", "Mbit/s", "of target", "SSIM vs source");
    // The share of target compares the measured bit rate with the requested one: 12.00 against
    // 12.44 Mbit/s prints as about 96.5%. A value far from 100% warns that speed and SSIM were
    // reached at another rate than asked for.
    for (auto [name, r] : { std::pair { "ours", a }, std::pair { "peer (ffmpeg)", b } })
        std::printf("%-16s %9.1f %14.2f %9.2f %9.1f%% %16.4f\n", name, r.fps, r.cpuMsPerFrame,
            r.bitrate / 1e6, 100.0 * r.bitrate / double(o.bitrate), r.ssimSource);
    if (o.realtime)
        std::printf(
            "ours in real time: %d of %d frames dropped%s\n", rt.dropped, total, rt.ok ? "" : " (failed)");
    if (o.styled) {
        std::printf("ratio ours/peer throughput: %.2f\n", a.fps / b.fps);
        std::printf("ours styled against real time: %.2f\n", a.fps / o.fps);
        return 0;
    }
    std::printf("SSIM ours against peer: %.4f\n", crossSsim);
    std::printf("ratio ours/peer throughput: %.2f\n", a.fps / b.fps);
    return 0;
}

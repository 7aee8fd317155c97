/*
 * Estimates the height of a browser's toolbar from the pixels of a window snapshot. Each row near
 * the top is reduced to its commonest colour and whether it is nearly all that colour; the scan
 * then goes down to the first step between two such rows at a plausible height. Where the picture
 * gives no answer, a standard height stands in. The overload that takes a frame first asks the X
 * display about full screen, then passes the result to the pixel search.
 */
#include "engine/ToolbarDetector.h"

#include "engine/CaptureRules.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace bastovin {

namespace {

constexpr int kChromeStandard = 88;

// The colour is packed as 0xRRGGBB, without alpha.
struct RowColour {
    std::uint32_t colour = 0;
    bool uniform = false;
};

// The largest difference of one channel, not the sum: 0xF0F0F0 against 0xF0F3F6 gives 6.
int channelDifference(std::uint32_t a, std::uint32_t b)
{
    int largest = 0;
    for (int shift : { 16, 8, 0 })
        largest = std::max(largest, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return largest;
}

} // namespace

std::optional<std::vector<std::uint8_t>> topRowsPixels(const QImage& image, int rows)
{
    if (image.isNull() || rows <= 0 || rows > image.height())
        return std::nullopt;
    // Cut out first, so that only these rows are converted, not the whole snapshot.
    const QImage top
        = image.copy(0, 0, image.width(), rows).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (top.isNull())
        return std::nullopt;
    const auto rowBytes = static_cast<std::size_t>(top.width()) * 4;
    std::vector<std::uint8_t> bytes(rowBytes * rows, 0);
    // Copied row by row to leave out any padding: detectToolbarHeight finds a pixel by assuming
    // exactly width * 4 bytes per row.
    for (int y = 0; y < rows; ++y)
        std::memcpy(bytes.data() + rowBytes * y, top.constScanLine(y), rowBytes);
    return bytes;
}

ToolbarDetection detectToolbarHeight(const QImage& snapshot, bool isChrome, double scale, bool fullScreen)
{
    const int standard = isChrome ? kChromeStandard : 0;
    if (fullScreen)
        return { QStringLiteral("This window is full screen, so Chrome already hides its toolbar."), 0 };

    const int width = snapshot.width();
    // At most the upper half, and at most 190 points: a snapshot 1600 pixels high at scale 2 gives
    // min(800, 380) = 380 rows.
    const int n = std::min(snapshot.height() / 2, static_cast<int>(190 * scale));
    if (width < 51 || n < 41)
        return { QStringLiteral("Window too small to analyse; used the standard height."), double(standard) };

    const auto pixels = topRowsPixels(snapshot, n);
    if (!pixels)
        return { QStringLiteral("Couldn't read pixels; used the standard height."), double(standard) };

    std::vector<int> columns;
    // Every third column, without the outer 4 % on each side. A width of 1000 gives the 307
    // columns 40, 43, ... 958.
    for (int x = static_cast<int>(0.04 * width); x < static_cast<int>(0.96 * width); x += 3)
        columns.push_back(x);

    std::vector<RowColour> rows(n);
    std::unordered_map<std::uint32_t, int> counts;
    for (int r = 0; r < n; ++r) {
        counts.clear();
        std::uint32_t best = 0;
        int bestCount = 0;
        const std::uint8_t* row = pixels->data() + static_cast<std::size_t>(r) * width * 4;
        for (int x : columns) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            const std::uint32_t colour = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            const int count = ++counts[colour];
            // Ties go to the colour that reached the count first.
            if (count > bestCount) {
                bestCount = count;
                best = colour;
            }
        }
        rows[r].colour = best;
        // Of 307 columns, 303 must share the colour, so a few stray pixels do not spoil a row.
        rows[r].uniform = !columns.empty() && double(bestCount) / double(columns.size()) >= 0.985;
    }

    const int k0 = static_cast<int>(60 * scale);
    if (k0 >= n - 2)
        return { QStringLiteral("Used the standard height."), double(standard) };

    // Tests only row a for evenness; the calls below go downwards from a row already found even.
    auto edge = [&](int a, int b) {
        return rows[a].uniform && channelDifference(rows[a].colour, rows[b].colour) >= 5;
    };
    // Starts at 1 or later and stops at n - 2, because the body reads rows k - 1 and k + 1.
    for (int k = std::max(k0, 1); k <= n - 2; ++k) {
        if (!(rows[k].uniform && rows[k - 1].uniform
                && channelDifference(rows[k].colour, rows[k - 1].colour) >= 5))
            continue;
        // Takes a thin dividing line into the toolbar. With the line in row 87 and the page from
        // row 88, k is 87 and last becomes 88: rows 0 to 87, or 88 points at scale 1.
        int last = k;
        if (edge(k + 1, k)) {
            last = k + 1;
            if (k + 2 < n && edge(k + 2, k + 1))
                last = k + 2;
        }
        // A step outside the range does not end the search; the next one is tried.
        const double points = std::round(last / scale);
        if (points >= 60 && points <= 185)
            return { QStringLiteral("Detected %1 pt of browser toolbar.").arg(static_cast<long long>(points)),
                points };
    }
    if (isChrome)
        return { QStringLiteral(
                     "Couldn't find a clear edge; used Chrome's standard %1 pt. Fine-tune with the slider.")
                     .arg(kChromeStandard),
            double(kChromeStandard) };
    return { QStringLiteral("No browser toolbar detected in this window."), 0 };
}

bool isFullScreenFrame(const RectD& frame)
{
    try {
        x11::Connection c;
        std::vector<SizeD> screens;
        for (const QSize& s : x11::screenSizes(c))
            screens.push_back({ double(s.width()), double(s.height()) });
        return capture::isScreenSized(frame, screens);
    } catch (...) {
        return false; // no display: no screen to fill
    }
}

// The state is asked for only when the size matches. If the X calls throw, the window counts as
// not full screen and its pixels are searched.
ToolbarDetection detectToolbarHeight(
    const QImage& snapshot, bool isChrome, double scale, const RectD& frame, quint32 window)
{
    bool fullScreen = false;
    if (isFullScreenFrame(frame)) {
        try {
            x11::Connection c;
            fullScreen = x11::hasFullScreenState(c, window);
        } catch (...) {
        }
    }
    return detectToolbarHeight(snapshot, isChrome, scale, fullScreen);
}

} // namespace bastovin

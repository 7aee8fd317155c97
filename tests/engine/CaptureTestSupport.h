#pragma once

// Shared by the capture service's tests: finding listed windows and gathering what a capture
// delivers.
#include "common/Fixtures.h"
#include "engine/CaptureService.h"
#include "platform/x11/WindowGrabber.h"

#include <QImage>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <vector>

namespace bastovin {

inline std::optional<CaptureWindow> findListed(quint32 id)
{
    for (const auto& w : test::await(CaptureService::listWindows()))
        if (w.id == id)
            return w;
    return std::nullopt;
}

// The pixels of the picture that have the colour (alpha ignored).
inline int countPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xff000000) == (colour | 0xff000000);
    return count;
}

inline CaptureService::Target targetFor(const CaptureWindow& window)
{
    const auto filter = ContentFilter::desktopIndependentWindow(window);
    return { window, filter, filter.contentRect.w, filter.contentRect.h, filter.pointPixelScale };
}

// One delivered picture, described: the pictures themselves go back to the stream at once, as
// the writer gives them back, or the stream runs out of buffers.
struct FrameInfo {
    int width = 0;
    int height = 0;
    std::int64_t ptsNs = 0;
    QImage picture; // a copy, when asked for
};

inline FrameInfo describe(const VideoFrame& frame, bool copy)
{
    FrameInfo info { frame.width, frame.height, frame.ptsNs, {} };
    if (copy) {
        info.picture = QImage(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32).copy();
        // The fourth byte is not alpha.
        x11::makeOpaque(info.picture.bits(), info.picture.width(), info.picture.height(),
            int(info.picture.bytesPerLine()));
    }
    return info;
}

// What a capture delivered, gathered from the callbacks' threads.
struct Received {
    std::mutex mutex;
    std::vector<FrameInfo> frames;
    bool copyPictures = false;
    std::vector<AudioBuffer> appAudio;
    std::vector<AudioBuffer> systemAudio;
    std::vector<CaptureService::WindowEvent> events;
    std::vector<RectD> windowFrames;
    std::vector<std::optional<PlatformError>> stops;
    // Set once the capture's stop returned (or its start failed): from then on, for as long as
    // this lives, anything delivered fails the test.
    std::atomic<bool> over { false };

    CaptureService::Callbacks callbacks()
    {
        CaptureService::Callbacks c;
        c.video = [this](const VideoFrame& f) {
            refuseIfOver("a picture");
            std::lock_guard lock(mutex);
            frames.push_back(describe(f, copyPictures));
        };
        c.appAudio = [this](const AudioBuffer& b) {
            refuseIfOver("the application's sound");
            std::lock_guard lock(mutex);
            appAudio.push_back(b);
        };
        c.systemAudio = [this](const AudioBuffer& b) {
            refuseIfOver("the system's sound");
            std::lock_guard lock(mutex);
            systemAudio.push_back(b);
        };
        c.stopped = [this](std::optional<PlatformError> e) {
            refuseIfOver("a report of the stream's end");
            std::lock_guard lock(mutex);
            EXPECT_TRUE(stops.empty()) << "the stream's end was reported again";
            stops.push_back(std::move(e));
        };
        c.windowEvent = [this](CaptureService::WindowEvent e) {
            refuseIfOver("a window event");
            std::lock_guard lock(mutex);
            events.push_back(e);
        };
        c.windowFrame = [this](const RectD& r) {
            refuseIfOver("the window's bounds");
            std::lock_guard lock(mutex);
            windowFrames.push_back(r);
        };
        return c;
    }
    void refuseIfOver(const char* what)
    {
        if (over)
            ADD_FAILURE() << what << " came after the capture had ended";
    }
    template <typename F> auto with(F f)
    {
        std::lock_guard lock(mutex);
        return f(*this);
    }
};

inline std::size_t frameCount(Received& received)
{
    return received.with([](Received& r) { return r.frames.size(); });
}

// Streams the window with a capture of its own on `queue` until `count` pictures came: time in
// which a capture of it that should have ended would have delivered too.
inline void witnessPictures(const CaptureWindow& window, SerialQueue& queue, std::size_t count)
{
    Received seen;
    auto witness = CaptureService::create();
    witness->setCallbacks(seen.callbacks());
    test::await(witness->startWindowStream(targetFor(window), 30, true, AudioMode::none, queue));
    EXPECT_TRUE(test::waitUntil([&] { return frameCount(seen) >= count; }))
        << "the window's own capture hands over pictures";
    test::await(witness->stop());
}

// The left channel of the newest `frames` frames of sound.
inline std::vector<float> lastSeconds(const std::vector<AudioBuffer>& buffers, std::size_t frames)
{
    std::vector<float> left;
    for (const auto& b : buffers) {
        const auto* samples = reinterpret_cast<const float*>(b.bytes.data());
        for (std::int64_t i = 0; i < b.frames; ++i)
            left.push_back(samples[i * b.channels]);
    }
    if (left.size() > frames)
        left.erase(left.begin(), left.end() - static_cast<std::ptrdiff_t>(frames));
    return left;
}

} // namespace bastovin

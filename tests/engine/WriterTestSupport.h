#pragma once

#include "common/AwaitTask.h"
#include "engine/WriterService.h"

#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <random>

namespace bastovin::test {

constexpr std::int64_t kSec = 1'000'000'000;

// Host-clock times a test sets by hand.
struct ManualClock {
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(0);
    ClockNs fn() const
    {
        return [n = now] { return n->load(); };
    }
    void set(std::int64_t ns) const { now->store(ns); }
};

inline WriterConfiguration writerConfig(const QString& path, int w, int h, int fps, bool audio = false,
    VideoCodec codec = VideoCodec::h264, std::int64_t bitrate = 0)
{
    WriterConfiguration c;
    c.outputURL = path;
    c.codec = codec;
    c.layout.canvas = { double(w), double(h) };
    c.layout.card = { 0, 0, double(w), double(h) };
    c.fps = fps;
    c.videoBitrate = bitrate > 0 ? bitrate : std::int64_t(0.1 * w * h * fps);
    c.hasAudio = audio;
    return c;
}

// A BGRA frame of one colour.
inline VideoFrame solidFrame(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::int64_t ptsNs)
{
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels->size(); i += 4) {
        (*pixels)[i] = b;
        (*pixels)[i + 1] = g;
        (*pixels)[i + 2] = r;
        (*pixels)[i + 3] = 255;
    }
    return { w, h, w * 4, pixels->data(), pixels, ptsNs };
}

// A BGRA frame of noise, different for every seed: content an encoder cannot squeeze.
inline VideoFrame noiseFrame(int w, int h, unsigned seed, std::int64_t ptsNs)
{
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<size_t>(w) * h * 4);
    std::minstd_rand random(seed + 1);
    for (size_t i = 0; i < pixels->size(); i += 4) {
        const auto v = random();
        (*pixels)[i] = std::uint8_t(v);
        (*pixels)[i + 1] = std::uint8_t(v >> 8);
        (*pixels)[i + 2] = std::uint8_t(v >> 16);
        (*pixels)[i + 3] = 255;
    }
    return { w, h, w * 4, pixels->data(), pixels, ptsNs };
}

// Stereo float sound: `value(i)` for frame i, at 48 kHz, stamped at `ptsNs`.
template <typename F> AudioBuffer soundBuffer(std::int64_t frames, std::int64_t ptsNs, F value)
{
    AudioBuffer b;
    b.frames = frames;
    b.ptsNs = ptsNs;
    b.bytes.resize(static_cast<size_t>(frames) * 2 * sizeof(float));
    auto* f = reinterpret_cast<float*>(b.bytes.data());
    for (std::int64_t i = 0; i < frames; ++i)
        f[2 * i] = f[2 * i + 1] = value(i);
    return b;
}

// Hands a frame to the writer on its queue once the encoder can take it, as a capture
// service would deliver it, but without the real-time drops.
inline void feed(WriterService& writer, const VideoFrame& frame)
{
    writer.queue().post([&writer, frame] {
        writer.waitUntilReadyForVideo();
        writer.appendVideo(frame);
    });
}

// Runs `job` on the writer's queue and waits for it.
inline void onQueue(WriterService& writer, const std::function<void()>& job)
{
    writer.queue().sync(job);
}

struct FinishResult {
    std::optional<QString> path;
    std::optional<WriterError> error;
};

inline FinishResult finishWriter(WriterService& writer)
{
    FinishResult result;
    auto run = [](WriterService* w, FinishResult* out) -> QCoro::Task<> {
        try {
            out->path = co_await w->finish();
        } catch (const WriterError& e) {
            out->error = e;
        }
    };
    QCoro::waitFor(run(&writer, &result));
    return result;
}

} // namespace bastovin::test

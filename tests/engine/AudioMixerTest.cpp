#include "engine/AudioMixer.h"

#include "WriterTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using bastovin::AudioBuffer;
using bastovin::AudioMixer;
using bastovin::AudioSource;
using bastovin::SampleFormat;
using bastovin::test::soundBuffer;

namespace {

constexpr std::int64_t kNoHorizon = std::numeric_limits<std::int64_t>::max();

// Frames in ns of recording time, exact for 48 kHz positions.
std::int64_t ns(std::int64_t frames48k)
{
    return frames48k * 1'000'000'000 / 48000;
}

AudioBuffer constant(std::int64_t frames, float v)
{
    return soundBuffer(frames, 0, [v](std::int64_t) { return v; });
}

// Everything the mixer hands out, as one run of left-channel samples from frame 0.
std::vector<float> drainAll(AudioMixer& mixer, std::vector<float>& left)
{
    for (const auto& chunk : mixer.drain(true)) {
        EXPECT_EQ(chunk.startFrame, static_cast<std::int64_t>(left.size()));
        for (std::int64_t i = 0; i < chunk.frames(); ++i)
            left.push_back(chunk.samples[2 * i]);
    }
    return left;
}

std::vector<float> drainAll(AudioMixer& mixer)
{
    std::vector<float> left;
    return drainAll(mixer, left);
}

} // namespace

TEST(AudioMixer, TwoSourcesLandAtTheirTimesAndAreSummedAndClamped)
{
    AudioMixer mixer;
    // App sound 0.25 from 0.5 s for 0.1 s; microphone 0.5 from 0.55 s for 0.1 s; both at
    // 0.7 from 1 s, which sums above full scale.
    mixer.push(constant(4800, 0.25f), AudioSource::App, ns(24000), kNoHorizon);
    mixer.push(constant(4800, 0.5f), AudioSource::Mic, ns(26400), kNoHorizon);
    mixer.push(constant(480, 0.7f), AudioSource::App, ns(48000), kNoHorizon);
    mixer.push(constant(480, 0.7f), AudioSource::Mic, ns(48000), kNoHorizon);

    auto left = drainAll(mixer);
    ASSERT_EQ(left.size(), 48480u);
    EXPECT_EQ(mixer.flushedFrame(), 48480);
    struct Case {
        std::int64_t frame;
        float value;
    };
    for (Case c : { Case { 0, 0.0f }, { 23999, 0.0f }, { 24000, 0.25f }, { 26399, 0.25f }, { 26400, 0.75f },
             { 28799, 0.75f }, { 28800, 0.5f }, { 31199, 0.5f }, { 31200, 0.0f }, { 47999, 0.0f },
             { 48000, 1.0f }, { 48479, 1.0f } })
        EXPECT_FLOAT_EQ(left[c.frame], c.value) << "frame " << c.frame;
}

TEST(AudioMixer, JitterWithinTwentyMillisecondsJoinsBuffersWithoutGapOrOverlap)
{
    struct Case {
        std::int64_t shiftFrames; // of the second buffer, against the first one's end
        std::int64_t zeroRun; // silence expected between them
    };
    for (Case c : { Case { -240, 0 }, { 240, 0 }, { 960, 0 }, { 1200, 1200 } }) {
        AudioMixer mixer;
        // A sine in two buffers; joined, it must run on without a break.
        auto sine = [](std::int64_t offset) {
            return [offset](std::int64_t i) {
                return static_cast<float>(
                    0.5 * std::sin(2 * std::numbers::pi * 1000 * double(i + offset) / 48000));
            };
        };
        mixer.push(soundBuffer(4800, 0, sine(0)), AudioSource::Mic, 0, kNoHorizon);
        mixer.push(soundBuffer(4800, 0, sine(4800)), AudioSource::Mic, ns(4800 + c.shiftFrames), kNoHorizon);
        auto left = drainAll(mixer);
        ASSERT_EQ(left.size(), static_cast<size_t>(9600 + c.zeroRun)) << c.shiftFrames;
        for (std::int64_t i = 0; i < 4800; ++i) {
            ASSERT_FLOAT_EQ(left[i], sine(0)(i));
            ASSERT_FLOAT_EQ(left[4800 + c.zeroRun + i], sine(4800)(i));
        }
        for (std::int64_t i = 0; i < c.zeroRun; ++i)
            ASSERT_EQ(left[4800 + i], 0.0f);
    }
}

TEST(AudioMixer, StreamsOfOneSourceKeepTheirOwnTimeLines)
{
    // An application playing through two streams at once: their buffers alternate, each
    // stream continuing its own run. Joined on one time line they would be pulled onto each
    // other's positions.
    AudioMixer mixer;
    for (int i = 0; i < 4; ++i) {
        auto a = constant(960, 0.25f);
        a.streamTag = 7;
        auto b = constant(960, 0.5f);
        b.streamTag = 9;
        mixer.push(a, AudioSource::App, ns(960 * i), kNoHorizon);
        mixer.push(b, AudioSource::App, ns(960 * i + 480), kNoHorizon);
    }
    auto left = drainAll(mixer);
    ASSERT_EQ(left.size(), 4u * 960 + 480);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const float expected = (i < 4 * 960 ? 0.25f : 0.0f) + (i >= 480 ? 0.5f : 0.0f);
        ASSERT_FLOAT_EQ(left[i], expected) << "frame " << i;
    }
}

TEST(AudioMixer, HoldsBackLatencyAndChunksItsOutput)
{
    AudioMixer mixer;
    std::vector<std::int64_t> sizes;
    std::int64_t end = 0;
    std::int64_t handedOut = 0;
    auto feed = [&](std::int64_t frames) {
        mixer.push(constant(frames, 0.1f), AudioSource::Mic, ns(end), kNoHorizon);
        end += frames;
        for (const auto& chunk : mixer.drain(false)) {
            EXPECT_EQ(chunk.startFrame, handedOut);
            handedOut += chunk.frames();
            sizes.push_back(chunk.frames());
        }
    };
    // 0.3 s is held back, and less than 1024 frames is never handed out while recording.
    feed(14400);
    feed(1000);
    EXPECT_TRUE(sizes.empty());
    feed(24);
    ASSERT_EQ(sizes, std::vector<std::int64_t> { 1024 });
    feed(20000);
    for (std::int64_t size : sizes) {
        EXPECT_GE(size, 1024);
        EXPECT_LE(size, 4800);
    }
    EXPECT_EQ(mixer.flushedFrame(), handedOut);
    EXPECT_GT(handedOut, end - 14400 - 1024);
    EXPECT_LE(handedOut, end - 14400);

    auto rest = mixer.drain(true);
    ASSERT_FALSE(rest.empty());
    for (const auto& chunk : rest)
        EXPECT_LE(chunk.frames(), 4800);
    EXPECT_EQ(mixer.flushedFrame(), end);
}

TEST(AudioMixer, LateBufferContributesOnlyWhatFollowsTheHandedOutPart)
{
    AudioMixer mixer;
    mixer.push(constant(48000, 0.1f), AudioSource::Mic, 0, kNoHorizon);
    mixer.drain(false); // hands out up to frame 33600
    ASSERT_EQ(mixer.flushedFrame(), 33600);
    // 0.4 s of app sound that started at 0.5 s: its first 9600 frames are too late.
    mixer.push(constant(19200, 0.2f), AudioSource::App, ns(24000), kNoHorizon);
    std::vector<float> left;
    left.resize(33600, 0.1f);
    drainAll(mixer, left);
    ASSERT_EQ(left.size(), 48000u);
    EXPECT_FLOAT_EQ(left[33599], 0.1f);
    EXPECT_FLOAT_EQ(left[33600], 0.3f);
    EXPECT_FLOAT_EQ(left[43199], 0.3f);
    EXPECT_FLOAT_EQ(left[43200], 0.1f);
}

TEST(AudioMixer, BufferClaimingATimeBeyondTheHorizonIsDropped)
{
    AudioMixer mixer;
    mixer.push(constant(4800, 0.1f), AudioSource::App, 0, 96000);
    // A time stamp from another clock, an hour ahead: nothing of it is kept, no silence is
    // made for it, and the source's next buffer still joins its first one.
    EXPECT_EQ(mixer.push(constant(4800, 0.5f), AudioSource::App, 3600'000'000'000, 96000), 0.0f);
    EXPECT_EQ(mixer.latestEnd(), 4800);
    EXPECT_GT(mixer.push(constant(4800, 0.1f), AudioSource::App, ns(4810), 96000), 0.0f);
    EXPECT_EQ(drainAll(mixer).size(), 9600u);
}

TEST(AudioMixer, ConvertsOtherFormatsKeepingTheLevel)
{
    AudioMixer mixer;
    // 44.1 kHz mono s16 at half scale.
    AudioBuffer mono;
    mono.format = SampleFormat::Int16;
    mono.sampleRate = 44100;
    mono.channels = 1;
    mono.frames = 44100;
    mono.bytes.resize(44100 * 2);
    auto* s = reinterpret_cast<std::int16_t*>(mono.bytes.data());
    for (int i = 0; i < 44100; ++i)
        s[i] = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
    float peak = mixer.push(mono, AudioSource::Mic, 0, kNoHorizon);
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    EXPECT_EQ(mixer.converterBuilds(), 1);
    // One second in, less what the resampler keeps back.
    EXPECT_GT(mixer.latestEnd(), 47800);
    EXPECT_LE(mixer.latestEnd(), 48000);

    auto chunks = mixer.drain(true);
    float left = 0, right = 0;
    for (const auto& chunk : chunks)
        for (std::int64_t i = 0; i < chunk.frames(); ++i) {
            left = std::max(left, std::fabs(chunk.samples[2 * i]));
            right = std::max(right, std::fabs(chunk.samples[2 * i + 1]));
            ASSERT_EQ(chunk.samples[2 * i], chunk.samples[2 * i + 1]);
        }
    EXPECT_NEAR(left, 0.5f, 0.01f);

    // Same format again: the converter is kept; a new rate builds another; the target format
    // needs none.
    mixer.push(mono, AudioSource::Mic, 1'000'000'000, kNoHorizon);
    EXPECT_EQ(mixer.converterBuilds(), 1);
    mono.sampleRate = 16000;
    mono.frames = 16000;
    mono.bytes.resize(32000);
    mixer.push(mono, AudioSource::Mic, 2'000'000'000, kNoHorizon);
    EXPECT_EQ(mixer.converterBuilds(), 2);
    mixer.push(constant(480, 0.1f), AudioSource::App, 0, kNoHorizon);
    EXPECT_EQ(mixer.converterBuilds(), 2);
}

TEST(AudioMixer, UnusableBuffersAreDroppedWhole)
{
    AudioMixer mixer;
    AudioBuffer empty;
    EXPECT_EQ(mixer.push(empty, AudioSource::Mic, 0, kNoHorizon), 0.0f);
    AudioBuffer odd = constant(480, 0.1f);
    odd.sampleRate = 1'000'000'000;
    odd.frames = 10;
    EXPECT_EQ(mixer.push(odd, AudioSource::Mic, 0, kNoHorizon), 0.0f);
    AudioBuffer shortBytes = constant(480, 0.1f);
    shortBytes.frames = 481;
    EXPECT_EQ(mixer.push(shortBytes, AudioSource::Mic, 0, kNoHorizon), 0.0f);
    EXPECT_EQ(mixer.latestEnd(), 0);

    // Non-numbers from a corrupt feed come out as silence.
    mixer.push(constant(1024, std::numeric_limits<float>::quiet_NaN()), AudioSource::App, 0, kNoHorizon);
    for (float v : drainAll(mixer))
        ASSERT_EQ(v, 0.0f);
}

// The level meter's measure: the peak of every 50 ms of a buffer, the last part shorter.
TEST(AudioMixer, GivesThePeakOfEverySliceOfABuffer)
{
    AudioMixer mixer;
    std::vector<float> peaks;
    const AudioBuffer stairs = soundBuffer(6000, 0, [](std::int64_t i) { return 0.1f * float(1 + i / 2400); });
    EXPECT_FLOAT_EQ(mixer.push(stairs, AudioSource::Mic, 0, kNoHorizon, &peaks), 0.3f);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_FLOAT_EQ(peaks[0], 0.1f);
    EXPECT_FLOAT_EQ(peaks[1], 0.2f);
    EXPECT_FLOAT_EQ(peaks[2], 0.3f); // the last 1200 frames
}

// A stop waits for the streams that are behind, not for the ones that fell silent long ago.
TEST(AudioMixer, TellsWhetherEveryStreamHasItsSoundUpToAFrame)
{
    const std::int64_t end = 10 * 48000;
    const std::int64_t lookBack = 3 * 48000;
    struct Case {
        const char* name;
        std::int64_t appEnd; // where the application's sound ends; 0: none came
        std::int64_t micEnd;
        bool has;
    };
    const Case cases[] = {
        { "nothing came", 0, 0, true },
        { "both there", end, end + 4800, true },
        { "within the jitter of the end", end - 480, end, true },
        { "the microphone behind", end, end - 48000, false },
        { "the application silent for long", end - 4 * 48000, end, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMixer mixer;
        if (c.appEnd > 0)
            mixer.push(constant(4800, 0.1f), AudioSource::App, ns(c.appEnd - 4800), kNoHorizon);
        if (c.micEnd > 0)
            mixer.push(constant(4800, 0.1f), AudioSource::Mic, ns(c.micEnd - 4800), kNoHorizon);
        EXPECT_EQ(mixer.hasSoundUntil(end, lookBack), c.has);
    }
}

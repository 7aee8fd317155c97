#pragma once

#include "engine/CaptureService.h"
#include "model/CaptureWindow.h"
#include "model/RecordingChoices.h"

#include <memory>
#include <mutex>

namespace bastovin {

// A window's application sound or the whole system's, started ahead of its recording (while
// the countdown runs), so that the recording has its sound from its first picture: a sound
// server takes a moment to hand over a new stream's first sound, and an output's monitor only
// has what the output plays from the moment it is recorded. The start runs on the thread pool;
// the recording of that window with that sound takes over what it started, and whatever is not
// taken over stops when this goes.
class EarlySound {
public:
    // Starts at once and returns; a start that fails leaves nothing to take over (the
    // recording's own start then reports what is wrong).
    static std::shared_ptr<EarlySound> start(
        const CaptureWindow& window, AudioMode audioMode, CaptureService::Options options = {});
    ~EarlySound();

    EarlySound(const EarlySound&) = delete;
    EarlySound& operator=(const EarlySound&) = delete;

    // The capture service with the sound running, for a recording of `window` with `audioMode`;
    // none while the start is still under way, after it failed, or for another window or sound.
    // Any thread; taken once.
    std::shared_ptr<CaptureService> take(const CaptureWindow& window, AudioMode audioMode);

private:
    struct Shared {
        std::mutex mutex;
        std::shared_ptr<CaptureService> capture;
        bool dropped = false;
    };
    EarlySound(const CaptureWindow& window, AudioMode audioMode);

    quint32 windowID_;
    qint64 pid_;
    AudioMode audioMode_;
    std::shared_ptr<Shared> shared_;
};

} // namespace bastovin

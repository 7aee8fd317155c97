/*
 * Starts a capture's sound on the thread pool before the recording needs it, then hands the
 * running capture over once or stops it. The worker and the object meet in Shared, under its
 * mutex: whoever moves the capture out, or finds dropped set, answers for it.
 */
#include "engine/EarlySound.h"

#include "engine/DetachedWork.h"
#include "engine/EngineLog.h"

namespace bastovin {

namespace {

// Stopping waits for the sound server: never on the calling thread, which may be the main one.
void stopInBackground(std::shared_ptr<CaptureService> capture)
{
    if (!capture)
        return;
    [[maybe_unused]] const auto stopping = runDetached([capture = std::move(capture)] { capture->stopNow(); });
}

} // namespace

EarlySound::EarlySound(const CaptureWindow& window, AudioMode audioMode)
    : windowID_(window.id)
    , pid_(window.pid)
    , audioMode_(audioMode)
    , shared_(std::make_shared<Shared>())
{
}

std::shared_ptr<EarlySound> EarlySound::start(
    const CaptureWindow& window, AudioMode audioMode, CaptureService::Options options)
{
    std::shared_ptr<EarlySound> early(new EarlySound(window, audioMode));
    // The task holds shared_, not the object, so the object can be destroyed while startSoundNow
    // still blocks.
    [[maybe_unused]] const auto starting = runDetached([shared = early->shared_, window, audioMode, options] {
        auto capture = CaptureService::create(options);
        try {
            capture->startSoundNow(window, audioMode);
        } catch (const std::exception& e) {
            qCInfo(sessionLog) << "the sound could not start ahead of the recording:" << e.what();
            return;
        }
        std::unique_lock lock(shared->mutex);
        if (shared->dropped) {
            // The owner is gone, so the worker stops its own capture, after unlocking because
            // stopNow blocks.
            lock.unlock();
            capture->stopNow();
            return;
        }
        shared->capture = std::move(capture);
    });
    return early;
}

EarlySound::~EarlySound()
{
    std::shared_ptr<CaptureService> capture;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->dropped = true;
        capture = std::move(shared_->capture);
    }
    stopInBackground(std::move(capture));
}

// Gives nullptr while the start is still under way, after it failed and on a second call; a
// mismatch leaves the capture for the destructor to stop.
std::shared_ptr<CaptureService> EarlySound::take(const CaptureWindow& window, AudioMode audioMode)
{
    if (window.id != windowID_ || window.pid != pid_ || audioMode != audioMode_)
        return nullptr;
    std::lock_guard lock(shared_->mutex);
    return std::move(shared_->capture);
}

} // namespace bastovin

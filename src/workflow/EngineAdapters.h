/*
 * Adapters through which the workflow lists windows and microphones and runs a recording without
 * depending on the engine's classes. The window source and the session return the engine's own
 * tasks, so results and errors pass through unchanged; the device catalog awaits its work in a
 * coroutine of its own. The window source and the catalog hold no state, while each recording
 * session adapter owns one engine session.
 */
#pragma once

#include "engine/AudioService.h"
#include "engine/RecordingSession.h"
#include "workflow/RecordingParts.h"
#include "workflow/WindowSource.h"

#include <functional>
#include <memory>

namespace bastovin {

// The engine's services behind the recorder's seams.

class EngineWindowSource final : public IWindowSource {
public:
    QCoro::Task<std::vector<CaptureWindow>> listWindows() override;
    // Only the window's `scWindow` and the width are passed on; the other fields of `window` play
    // no part.
    QCoro::Task<QImage> thumbnail(const CaptureWindow& window, int width) override;
    QCoro::Task<CaptureService::Screenshot> snapshot(const CaptureWindow& window) override;
};

class EngineDeviceCatalog final : public IDeviceCatalog {
public:
    // Whatever the device listing throws reaches the coroutine that awaits this task.
    QCoro::Task<std::vector<AudioService::Device>> microphones() override;
};

// One recording through the engine's RecordingSession.
class EngineRecordingSession final : public IRecordingSession {
public:
    EngineRecordingSession(WriterConfiguration config, RecordingSources sources, RecordingEnvironment environment = {});

    // Makes sessions of this kind; tests hand in an environment of their own.
    static RecordingSessionFactory factory(RecordingEnvironment environment = {});

    void setCallbacks(Callbacks callbacks) override { session_.setCallbacks(std::move(callbacks)); }
    QCoro::Task<> start() override { return session_.start(); }
    void prepare() override { session_.prepare(); }
    QCoro::Task<> cancel() override { return session_.cancel(); }
    void pause() override { session_.pause(); }
    void resume() override { session_.resume(); }
    QCoro::Task<> stopSources() override { return session_.stopSources(); }
    QCoro::Task<QString> finish() override { return session_.finish(); }
    bool hasStarted() override { return session_.hasStarted(); }
    std::int64_t droppedFrames() const override { return session_.droppedFrames(); }
    QString outputURL() const override { return session_.outputURL(); }

private:
    // Held by value, so the engine's session is made and destroyed together with this adapter.
    RecordingSession session_;
};

} // namespace bastovin

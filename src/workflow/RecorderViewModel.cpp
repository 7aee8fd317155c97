/*
 * Ties the recorder to its window catalogue and tabs, publishes its observed fields, and runs the
 * start-or-stop toggle and the countdown. The toggle goes by the current state: it posts a
 * detached start or stop, or ends a countdown by setting the state to idle. The countdown has no
 * cancel flag of its own; it writes its number into the state and compares the two after each
 * second, so another state is what stops it.
 */
#include "workflow/RecorderViewModel.h"

#include "model/SettingsStore.h"
#include "workflow/Completion.h"
#include "workflow/Detach.h"
#include "workflow/MainThreadRelay.h"
#include "workflow/ObservedProperty.h"
#include "workflow/PermissionService.h"
#include "workflow/RecorderSeams.h"
#include "workflow/RecorderTabs.h"
#include "workflow/RecorderWindows.h"
#include "workflow/SettingsLinks.h"
#include "workflow/WorkflowLog.h"

#include <chrono>

namespace bastovin {

using Kind = RecorderState::Kind;

// The order matters: the seams move to the heap first, because both collaborators keep a reference
// to them and the clock is read from there. The catalogue and the tabs are built before `state_`
// and the other observed fields, so their constructors may store the recorder but not ask it
// anything.
RecorderViewModel::RecorderViewModel(PermissionService& permissions, RecorderSeams seams, QObject* parent)
    : QObject(parent)
    , permissions_(permissions)
    , seams_(std::make_unique<RecorderSeams>(std::move(seams)))
    , catalogue_(std::make_unique<RecorderWindows>(*seams_, *this))
    , tabs_(std::make_unique<RecorderTabs>(*seams_, *catalogue_, *this))
    , relay_(std::make_shared<MainThreadRelay>(this))
    , recordingStart_(seams_->clock->now())
{
}

RecorderViewModel::~RecorderViewModel()
{
    relay_->release();
    // The catalogue's own destructor stops them again; the second call finds no timer and does
    // nothing.
    catalogue_->stopLiveUpdates();
}

// ---- Setters of the observed fields ----

void RecorderViewModel::setState(State state)
{
    if (state == state_)
        return;
    // Stored before the signal, so a slot that reads `state()` or `statusText()` already gets the
    // new value.
    state_ = state;
    emit stateChanged(state);
}

void RecorderViewModel::setElapsed(double seconds)
{
    setObserved(this, elapsed_, seconds, &RecorderViewModel::elapsedChanged);
}

void RecorderViewModel::setFileSize(qint64 bytes)
{
    setObserved(this, fileSize_, bytes, &RecorderViewModel::fileSizeChanged);
}

void RecorderViewModel::setAudioLevel(float level)
{
    setObserved(this, audioLevel_, level, &RecorderViewModel::audioLevelChanged);
}

void RecorderViewModel::setLivePreview(const QImage& image)
{
    // A picture is a new one when it is another image; comparing pixels would cost a frame's
    // worth of work eight times a second.
    auto same = [](const QImage& a, const QImage& b) {
        // Two null pictures count as equal. A plain copy shares its cache key, while a deep copy
        // with the same pixels counts as new.
        return a.isNull() == b.isNull() && (a.isNull() || a.cacheKey() == b.cacheKey());
    };
    setObserved(this, livePreview_, image, &RecorderViewModel::livePreviewChanged, same);
}

void RecorderViewModel::setNotice(const OptionalNotice& notice)
{
    setObserved(this, notice_, notice, &RecorderViewModel::noticeChanged);
}

void RecorderViewModel::setLastRecording(const OptionalText& path)
{
    setObserved(this, lastRecording_, path, &RecorderViewModel::lastRecordingChanged);
}

// ---- Derived ----

std::optional<QString> RecorderViewModel::activeRecordingPath() const
{
    // The file prepared during the countdown is the recording's too.
    if (!session_)
        return prepared_ ? std::optional<QString>(prepared_->made.session->outputURL()) : std::nullopt;
    return session_->outputURL();
}

// ---- Recording ----

void RecorderViewModel::toggleRecording()
{
    switch (state_.kind) {
    case Kind::idle:
        post(this, [this] { detach(start()); });
        break;
    case Kind::recording:
    case Kind::paused:
        post(this, [this] { detach(stop()); });
        break;
    case Kind::countdown:
        // The start that runs the countdown notices when its second is over and ends quietly.
        setState(State::idle());
        // Hidden here because the countdown itself wakes only when its second is over.
        seams_->countdown->hide();
        break;
    case Kind::starting:
    case Kind::stopping:
        break;
    }
}

// ---- Countdown ----

QCoro::Task<bool> RecorderViewModel::runCountdown()
{
    // The model can be destroyed during a sleep, so the clock and the overlay are held locally and
    // the overlay can still be hidden afterwards.
    QPointer<RecorderViewModel> self(this);
    auto clock = seams_->clock;
    auto overlay = seams_->countdown;
    const auto window = catalogue_->selectedWindow();
    const std::optional<RectD> over = window ? std::optional<RectD>(window->frame) : std::nullopt;
    for (int n = 3; n >= 1; --n) {
        if (state_ != State::countdown(n))
            setState(State::countdown(n));
        overlay->show(n, over);
        co_await clock->sleep(std::chrono::seconds(1));
        if (!self) {
            overlay->hide();
            co_return false;
        }
        // A cancel while 2 is shown makes the state idle, which differs from countdown(2), so 1
        // never appears.
        if (state_ != State::countdown(n)) {
            overlay->hide();
            co_return false;
        }
    }
    overlay->hide();
    co_return true;
}

} // namespace bastovin

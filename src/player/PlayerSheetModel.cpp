#include "player/PlayerSheetModel.h"

#include "exports/ExportError.h"
#include "exports/ExportSupport.h"
#include "player/PlayerTexts.h"
#include "player/TrimRules.h"
#include "player/VideoPlayer.h"
#include "workflow/Detach.h"
#include "workflow/ObservedProperty.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace bastovin {

namespace {

PlayerSheetModel::Environment completed(PlayerSheetModel::Environment environment)
{
    if (!environment.describe)
        environment.describe = &describePlayerMedia;
    if (!environment.thumbnails) {
        environment.thumbnails = [](const QString& path, double duration, std::stop_token stop) {
            return QtConcurrent::run(&timelineThumbnails, path, duration, std::move(stop));
        };
    }
    if (!environment.exporter)
        environment.exporter = &runExportChoice;
    return environment;
}

// Made outside the coroutine that awaits it, which would not keep the lambda's captures safely.
QFuture<PlayerMedia> askToDescribe(std::function<PlayerMedia(const QString&)> describe, QString path)
{
    return askFolder([describe = std::move(describe), path = std::move(path)] { return describe(path); });
}

} // namespace

PlayerSheetModel::PlayerSheetModel(QString path, VideoPlayer* player, Environment environment, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , player_(player)
    , environment_(completed(std::move(environment)))
{
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &PlayerSheetModel::tick);
    if (player_) {
        // The timer alone would miss jumps between its looks. Queued: tick may pause and seek
        // the player, which must not happen inside its own signal.
        connect(player_, &VideoPlayer::positionChanged, this, &PlayerSheetModel::tick, Qt::QueuedConnection);
        connect(player_, &VideoPlayer::endOfMedia, this, &PlayerSheetModel::waitAtStartLater);
        connect(player_, &VideoPlayer::errorOccurred, this, [this](const QString& text) {
            setPlaybackError(QString::fromUtf16(playerTexts::cannotPlay) + QStringLiteral(": ") + text);
        });
    }
}

PlayerSheetModel::~PlayerSheetModel()
{
    loading_.request_stop();
    exporting_.request_stop();
}

QString PlayerSheetModel::title() const
{
    return QFileInfo(path_).completeBaseName();
}

void PlayerSheetModel::setStartT(double start)
{
    setObserved(this, startT_, start, &PlayerSheetModel::startTChanged);
}

void PlayerSheetModel::setEndT(double end)
{
    setObserved(this, endT_, end, &PlayerSheetModel::endTChanged);
}

void PlayerSheetModel::setShowEditor(bool shown)
{
    setObserved(this, showEditor_, shown, &PlayerSheetModel::showEditorChanged);
}

QCoro::Task<> PlayerSheetModel::loadMedia()
{
    QPointer<PlayerSheetModel> self(this);
    const std::stop_token stop = loading_.get_token();
    const QFuture<PlayerMedia> asked = askToDescribe(environment_.describe, path_);
    std::optional<PlayerMedia> answer = co_await answerWithin(asked, environment_.folderAnswerLimit);
    if (!self || stop.stop_requested())
        co_return;
    if (!answer) {
        setPlaybackError(QString::fromUtf16(playerTexts::folderNotAnswering));
        co_return;
    }
    PlayerMedia media = std::move(*answer);
    if (!media.problem.isEmpty()) {
        setPlaybackError(media.problem);
        co_return;
    }
    mediaStart_ = media.start;
    playable_ = true;
    // The player is given the file only now that it was read as a recording.
    if (player_)
        player_->open(std::move(media.source));
    playWhenReady();
    if (media.duration > 0) {
        setDuration(media.duration);
        setEndT(media.duration);
    }
    setSourceHeight(media.sourceHeight);
    setInfo(media.info);
    if (!(media.duration > 0))
        co_return;
    QList<QImage> pictures = co_await environment_.thumbnails(path_, media.duration, stop);
    if (!self || stop.stop_requested())
        co_return;
    setThumbs(std::move(pictures));
}

void PlayerSheetModel::appear()
{
    shown_ = true;
    playWhenReady();
    ticker_.start();
}

void PlayerSheetModel::playWhenReady()
{
    if (player_ && shown_ && playable_ && playbackError_.isEmpty())
        player_->play();
}

void PlayerSheetModel::disappear()
{
    shown_ = false;
    if (player_)
        player_->pause();
    ticker_.stop();
    loading_.request_stop();
    cancelExport();
}

void PlayerSheetModel::tick()
{
    if (!player_)
        return;
    const double time = player_->position();
    if (showEditor_)
        setPlayhead(time);
    if (player_->isPlaying() && endT_ > 0 && time >= endT_)
        waitAtStart();
}

void PlayerSheetModel::waitAtStartLater()
{
    if (waitPosted_)
        return;
    waitPosted_ = true;
    QMetaObject::invokeMethod(this, &PlayerSheetModel::waitAtStart, Qt::QueuedConnection);
}

void PlayerSheetModel::waitAtStart()
{
    waitPosted_ = false;
    if (!player_)
        return;
    player_->pause();
    player_->seek(startT_);
}

void PlayerSheetModel::setStartAtPlayhead()
{
    setStartT(trim::startAtPlayhead(playhead_, endT_));
}

void PlayerSheetModel::setEndAtPlayhead()
{
    setEndT(trim::endAtPlayhead(playhead_, startT_));
}

void PlayerSheetModel::resetSelection()
{
    setStartT(0);
    setEndT(duration_);
}

void PlayerSheetModel::startExport(const ExportChoice& choice)
{
    if (!canExport())
        return;
    const media::TimeRange range = exportRange(mediaStart_ + startT_, mediaStart_ + endT_);
    const quint64 job = ++lastJob_;
    setWork(ExportWork { job, choice.label(), 0 });
    setResult({});
    setErrorText({});
    exporting_ = std::stop_source();
    detach(runJob(job, choice, range, exporting_));
}

void PlayerSheetModel::cancelExport()
{
    exporting_.request_stop();
}

std::function<void(double)> PlayerSheetModel::progressFor(quint64 job)
{
    // Reports come from the export's threads and may outlive the sheet: they go through a
    // receiver of their own on this thread, which drops them once the sheet is gone, and carry
    // their job so that a late one of an earlier export is ignored.
    std::shared_ptr<QObject> inbox(new QObject, [](QObject* receiver) { receiver->deleteLater(); });
    QPointer<PlayerSheetModel> self(this);
    return [inbox, self, job](double fraction) {
        QMetaObject::invokeMethod(
            inbox.get(),
            [self, job, fraction] {
                if (self)
                    self->applyProgress(job, fraction);
            },
            Qt::QueuedConnection);
    };
}

void PlayerSheetModel::applyProgress(quint64 job, double fraction)
{
    if (work_ && work_->job == job)
        setWork(ExportWork { job, work_->label, fraction });
}

QCoro::Task<> PlayerSheetModel::runJob(
    quint64 job, ExportChoice choice, media::TimeRange range, std::stop_source stopSource)
{
    QPointer<PlayerSheetModel> self(this);
    const std::stop_token stop = stopSource.get_token();
    // Counted from the start until its file is settled, so a quit stops it and waits for it.
    ExportJobs::Job counted;
    if (environment_.jobs)
        counted = environment_.jobs->begin(stopSource);
    // The export's file is made off the main thread (a slow disk may keep the call waiting),
    // once and exclusively: a name taken meanwhile is passed over, never replaced.
    // (Made before the co_await: GCC 12 destroys a closure made inside a co_await expression
    // twice.)
    int refused = 0;
    QFuture<std::optional<ExportFile>> creating = QtConcurrent::run(
        [source = path_, tag = choice.tag(), extension = choice.extension(), &refused] {
            return createUniqueDestination(source, tag, extension, &refused);
        });
    const std::optional<ExportFile> file = co_await creating;
    if (file)
        counted.writes(*file);
    bool saved = false;
    QString failure;
    if (!file) {
        failure = ExportError::failed(QString::fromLocal8Bit(std::strerror(refused))).text();
    } else if (!stop.stop_requested() && self) {
        try {
            co_await environment_.exporter(choice, path_, range, *file, stop, progressFor(job));
            saved = true;
        } catch (const ExportCancelled&) {
        } catch (const ExportError& error) {
            failure = error.text();
        } catch (const std::exception& error) {
            failure = ExportError::failed(QString::fromUtf8(error.what())).text();
        }
    }
    if (stop.stop_requested()) {
        // Cancelled (by the user or by closing the sheet): nothing stays and nothing is said,
        // even when the export got to its end just before.
        saved = false;
        failure.clear();
    }
    // Whatever is left of this job's own file goes; a newer file that took its name stays.
    if (file && !saved)
        file->remove();
    counted.end();
    if (!self)
        co_return;
    if (saved) {
        setResult(file->path());
        if (environment_.reloadLibrary) {
            co_await environment_.reloadLibrary();
            if (!self)
                co_return;
        }
    } else if (!failure.isEmpty()) {
        setErrorText(failure);
    }
    if (work_ && work_->job == job)
        setWork(std::nullopt);
}

void PlayerSheetModel::setDuration(double duration)
{
    setObserved(this, duration_, duration, &PlayerSheetModel::durationChanged);
}

void PlayerSheetModel::setPlayhead(double playhead)
{
    setObserved(this, playhead_, playhead, &PlayerSheetModel::playheadChanged);
}

void PlayerSheetModel::setThumbs(QList<QImage> thumbs)
{
    setObserved(this, thumbs_, std::move(thumbs), &PlayerSheetModel::thumbsChanged);
}

void PlayerSheetModel::setSourceHeight(int height)
{
    setObserved(this, sourceHeight_, height, &PlayerSheetModel::sourceHeightChanged);
}

void PlayerSheetModel::setInfo(const QString& info)
{
    setObserved(this, info_, info, &PlayerSheetModel::infoChanged);
}

void PlayerSheetModel::setWork(std::optional<ExportWork> work)
{
    setObserved(this, work_, std::move(work), &PlayerSheetModel::workChanged);
}

void PlayerSheetModel::setResult(const QString& result)
{
    setObserved(this, result_, result, &PlayerSheetModel::resultChanged);
}

void PlayerSheetModel::setErrorText(const QString& text)
{
    setObserved(this, errorText_, text, &PlayerSheetModel::errorTextChanged);
}

void PlayerSheetModel::setPlaybackError(const QString& text)
{
    if (text == playbackError_)
        return;
    playbackError_ = text;
    // Possibly from inside the player's own signal: it is stopped on the next pass.
    if (!text.isEmpty() && player_)
        QMetaObject::invokeMethod(player_.data(), &VideoPlayer::pause, Qt::QueuedConnection);
    emit playbackErrorChanged();
}

} // namespace bastovin

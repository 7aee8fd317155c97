#pragma once

#include "exports/ExportJobs.h"
#include "player/ExportChoices.h"
#include "platform/FolderWork.h"
#include "player/PlayerMedia.h"
#include "player/VideoPlayer.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>

namespace bastovin {


// The export running in a sheet: which job, what it shows, how far it is (0 to 1).
struct ExportWork {
    quint64 job = 0;
    QString label;
    double progress = 0;
    friend bool operator==(const ExportWork&, const ExportWork&) = default;
};

// The state of one player sheet, shared by its header, the trim editor and the export bar: the
// recording's description and pictures, the selection and the playhead, and the one export
// that may run. Keeps playback inside the selection: reaching its end (or the file's) pauses
// and waits at its start. The player is given the file, and playback starts, once the
// description says the file can be played; a file that cannot be played (unreadable, no
// picture, or the player failed) shows why instead.
// The player is called back only on the next pass of the event loop after one of its signals,
// never from inside it.
class PlayerSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double startT READ startT WRITE setStartT NOTIFY startTChanged)
    Q_PROPERTY(double endT READ endT WRITE setEndT NOTIFY endTChanged)
    Q_PROPERTY(double playhead READ playhead NOTIFY playheadChanged)
    Q_PROPERTY(QList<QImage> thumbs READ thumbs NOTIFY thumbsChanged)
    Q_PROPERTY(bool showEditor READ showEditor WRITE setShowEditor NOTIFY showEditorChanged)
    Q_PROPERTY(int sourceHeight READ sourceHeight NOTIFY sourceHeightChanged)
    Q_PROPERTY(QString info READ info NOTIFY infoChanged)
    Q_PROPERTY(std::optional<ExportWork> work READ work NOTIFY workChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString playbackError READ playbackError NOTIFY playbackErrorChanged)

public:
    // The outside world, replaceable in tests; empty members take the real thing.
    struct Environment {
        // Reads the recording; the model calls it on the save folder's threads (its folder may
        // stop answering) and waits `folderAnswerLimit` for it.
        std::function<PlayerMedia(const QString& path)> describe;
        std::chrono::milliseconds folderAnswerLimit = kFolderAnswerLimit;
        std::function<QFuture<QList<QImage>>(const QString& path, double duration, std::stop_token stop)> thumbnails;
        ExportRunner exporter;
        // Reads the library again after an export saved a file; awaited before the bar says so.
        std::function<QCoro::Task<>()> reloadLibrary;
        // The process's exports under way, which a quit stops; none: this sheet's are not counted.
        QPointer<ExportJobs> jobs;
    };

    PlayerSheetModel(QString path, VideoPlayer* player, Environment environment, QObject* parent = nullptr);
    ~PlayerSheetModel() override;

    const QString& path() const { return path_; }
    // The file's name without its extension.
    QString title() const;
    VideoPlayer* player() const { return player_; }

    double duration() const { return duration_; }
    double startT() const { return startT_; }
    double endT() const { return endT_; }
    double playhead() const { return playhead_; }
    const QList<QImage>& thumbs() const { return thumbs_; }
    bool showEditor() const { return showEditor_; }
    int sourceHeight() const { return sourceHeight_; }
    const QString& info() const { return info_; }
    const std::optional<ExportWork>& work() const { return work_; }
    const QString& result() const { return result_; }
    const QString& errorText() const { return errorText_; }
    // Why the recording cannot be played; "" while it can.
    const QString& playbackError() const { return playbackError_; }
    bool canExport() const { return !work_ && duration_ > 0 && playbackError_.isEmpty(); }

    void setStartT(double start);
    void setEndT(double end);
    void setShowEditor(bool shown);

    // Reads the description, then the timeline's pictures (published once, all together).
    QCoro::Task<> loadMedia();
    // The sheet came on screen: plays (once the description came and allows it) and starts
    // watching the position. Gone: pauses, stops watching, stops the loading and the export.
    void appear();
    void disappear();
    // One look at the player: follows the playhead while the editor is shown, and applies the
    // selection's end.
    void tick();

    // The trim buttons; none of them moves the player.
    void setStartAtPlayhead();
    void setEndAtPlayhead();
    void resetSelection();

    // Starts an export of the selection into a new file beside the recording, made for it
    // exclusively; nothing while one runs or with no duration.
    void startExport(const ExportChoice& choice);
    void cancelExport();

signals:
    void durationChanged();
    void startTChanged();
    void endTChanged();
    void playheadChanged();
    void thumbsChanged();
    void showEditorChanged();
    void sourceHeightChanged();
    void infoChanged();
    void workChanged();
    void resultChanged();
    void errorTextChanged();
    void playbackErrorChanged();

private:
    QCoro::Task<> runJob(quint64 job, ExportChoice choice, media::TimeRange range, std::stop_source stopSource);
    std::function<void(double)> progressFor(quint64 job);
    void applyProgress(quint64 job, double fraction);
    void waitAtStart();
    void waitAtStartLater();
    void playWhenReady();

    void setDuration(double duration);
    void setPlayhead(double playhead);
    void setThumbs(QList<QImage> thumbs);
    void setSourceHeight(int height);
    void setInfo(const QString& info);
    void setWork(std::optional<ExportWork> work);
    void setResult(const QString& result);
    void setErrorText(const QString& text);
    void setPlaybackError(const QString& text);

    QString path_;
    QPointer<VideoPlayer> player_;
    Environment environment_;
    QTimer ticker_;
    std::stop_source loading_;
    std::stop_source exporting_;
    quint64 lastJob_ = 0;

    double duration_ = 0;
    double mediaStart_ = 0; // the selection's 0 on the file's time line
    double startT_ = 0;
    double endT_ = 0;
    double playhead_ = 0;
    QList<QImage> thumbs_;
    bool showEditor_ = true;
    int sourceHeight_ = 0;
    QString info_;
    std::optional<ExportWork> work_;
    QString result_;
    QString errorText_;
    QString playbackError_;
    bool shown_ = false;
    bool playable_ = false;
    bool waitPosted_ = false;
};

} // namespace bastovin

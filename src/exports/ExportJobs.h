#pragma once

#include "exports/ExportFile.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>

namespace bastovin {

// The exports under way in the process, whichever player sheet started them, each with its stop
// and the file it writes. A quit stops them all and waits for them to end, so that no
// half-written export stays in the save folder; the recordings themselves are not here.
class ExportJobs : public QObject {
    Q_OBJECT
public:
    // One export counted as under way, until the handle ends or goes.
    class Job {
    public:
        Job() = default;
        Job(Job&& other) noexcept;
        Job& operator=(Job&& other) noexcept;
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        ~Job() { end(); }
        // The export made its file, which it now writes.
        void writes(const ExportFile& file);
        // The export is over and whatever it leaves is settled: saved, or its file removed.
        void end();

    private:
        friend class ExportJobs;
        QPointer<ExportJobs> jobs_;
        quint64 id_ = 0;
    };

    using QObject::QObject;

    // Counts an export under way from before its file is made. Once stopAll() was called it is
    // stopped at once.
    [[nodiscard]] Job begin(std::stop_source stop);
    int count() const { return int(running_.size()); }

    // Every export under way stops, and every later one as soon as it begins.
    void stopAll();
    // Waits for every export under way to end, at most `limit`; true when they all did.
    static QCoro::Task<bool> waitForAll(QPointer<ExportJobs> jobs, std::chrono::milliseconds limit);
    // Removes the files of the exports still under way, off this thread (a save folder that
    // stopped answering must not hold the quit); waits at most `limit` for that.
    static QCoro::Task<> removeUnfinished(QPointer<ExportJobs> jobs, std::chrono::milliseconds limit);

signals:
    // The last export under way ended.
    void allEnded();

private:
    struct Running {
        std::stop_source stop;
        std::optional<ExportFile> file;
    };
    void end(quint64 id);

    std::map<quint64, Running> running_;
    quint64 lastId_ = 0;
    bool stopping_ = false;
};

} // namespace bastovin

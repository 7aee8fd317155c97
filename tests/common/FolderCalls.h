#pragma once

#include "platform/FolderWork.h"
#include "platform/desktop/PathBookmarks.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace bastovin::test {

// The threads a seam that reaches the file system was called on, noted from any thread.
class ThreadLog {
public:
    void note()
    {
        std::lock_guard lock(mutex_);
        threads_.push_back(QThread::currentThread());
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }
    // How many of the calls came on the main thread.
    std::size_t onMainThread() const
    {
        std::lock_guard lock(mutex_);
        const QThread* main = QCoreApplication::instance()->thread();
        return std::size_t(std::count(threads_.begin(), threads_.end(), main));
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        threads_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<const QThread*> threads_;
};

// A folder that does not answer: while held, each call that passes here waits until the test
// lets the calls go.
class FolderHold {
public:
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // In a seam, on the folder's thread.
    void pass()
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
    }
    // Lets every waiting call go, and every later one until the next hold. (Before what the
    // calls reach goes, the test waits for them to end: folderPool()->waitForDone().)
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

// The real bookmarks of a chosen save folder, noting the thread of each call into the disk
// (and held with `hold`).
class NotingBookmarks final : public PathBookmarks {
public:
    std::optional<QByteArray> create(const QString& folder) override
    {
        threads.note();
        hold.pass();
        return PathBookmarks::create(folder);
    }
    std::optional<Resolved> resolve(const QByteArray& bookmark) override
    {
        threads.note();
        hold.pass();
        return PathBookmarks::resolve(bookmark);
    }
    ThreadLog threads;
    FolderHold hold;
};

} // namespace bastovin::test

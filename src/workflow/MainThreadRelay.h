#pragma once

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

namespace bastovin {

// Hands work from the engine's threads to an object of the main thread for as long as that
// object lives: the object releases the relay as it is destroyed, and posts go nowhere from
// then on. The check and the post are made under one lock, so nothing is ever posted to an
// object on its way out (which a QPointer read on another thread cannot promise). Work already
// posted is dropped by Qt when the object goes.
class MainThreadRelay {
public:
    explicit MainThreadRelay(QObject* target)
        : target_(target)
    {
    }

    MainThreadRelay(const MainThreadRelay&) = delete;
    MainThreadRelay& operator=(const MainThreadRelay&) = delete;

    // From the target's destructor.
    void release()
    {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

    // Any thread. `work` runs on the target's thread once its turn comes; it must capture by
    // value.
    template <typename Work> void post(Work work)
    {
        std::lock_guard lock(mutex_);
        if (target_)
            QMetaObject::invokeMethod(target_, std::move(work), Qt::QueuedConnection);
    }

private:
    std::mutex mutex_;
    QObject* target_;
};

} // namespace bastovin

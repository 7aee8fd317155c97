#pragma once

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace bastovin {

// Something that happens once, for any number of coroutines of the main thread to wait on.
class Completion : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return done_; }
    // The first call wakes every waiter; later ones do nothing.
    void finish();

    // Returns once `completion` has happened (at once when it already has). Holds it meanwhile.
    static QCoro::Task<> wait(std::shared_ptr<Completion> completion);

signals:
    void finished();

private:
    bool done_ = false;
};

} // namespace bastovin

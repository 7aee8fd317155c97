#pragma once

#include <QString>
#include <QThreadPool>

namespace bastovin {

// A pool of its own for one kind of work, its threads named after it: held in a function-local
// static where the work is started, so it is made the first time it is needed.
class NamedThreadPool : public QThreadPool {
public:
    NamedThreadPool(const QString& name, int threads)
    {
        setObjectName(name);
        setMaxThreadCount(threads);
    }
};

} // namespace bastovin

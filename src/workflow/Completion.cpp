/*
 * Pairs a flag with a signal: late waiters return at once, earlier ones are resumed by the signal.
 */
#include "workflow/Completion.h"

#include <qcoro/qcorosignal.h>

namespace bastovin {

void Completion::finish()
{
    if (done_)
        return;
    // Set before emitting, so whoever the signal wakes already sees it done.
    done_ = true;
    emit finished();
}

QCoro::Task<> Completion::wait(std::shared_ptr<Completion> completion)
{
    if (!completion->isDone())
        co_await qCoro(completion.get(), &Completion::finished);
}

} // namespace bastovin

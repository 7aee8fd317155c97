/*
 * Picks the status line's wording from the state's kind on each call, storing nothing.
 */
#include "workflow/RecorderState.h"

#include "workflow/WorkflowTexts.h"

namespace bastovin {

QString RecorderState::statusText() const
{
    switch (kind) {
    case Kind::countdown:
        return workflow::texts::startingIn(count);
    case Kind::idle:
        return workflow::texts::ready;
    case Kind::starting:
        return workflow::texts::starting;
    case Kind::recording:
        return workflow::texts::recording;
    case Kind::paused:
        return workflow::texts::paused;
    case Kind::stopping:
        return workflow::texts::saving;
    }
    // Each Kind returns above, so only a value outside the enumeration gets here, yielding a null
    // string.
    return {};
}

} // namespace bastovin

#pragma once

#include "workflow/RecorderState.h"

#include <QList>

namespace bastovin::setup {

// Where the recorder's step stands among the steps the page shows; a step that is not shown
// (the tab step once the chosen window is no browser's) counts as the first.
inline qsizetype stepPosition(const QList<RecorderStep>& steps, RecorderStep step)
{
    const qsizetype at = steps.indexOf(step);
    return at < 0 ? 0 : at;
}

} // namespace bastovin::setup

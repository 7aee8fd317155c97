#pragma once

#include "model/AppCategory.h"

namespace bastovin {

class DesktopEntries;

// The category of an installed application: the id's prefix lists, then the Categories= of
// its desktop file.
AppCategory classifyApplication(const QString& applicationId, const DesktopEntries& entries);

// The process-wide memo over the installed desktop files: each id is classified once per
// process. Safe to call from any thread.
AppCategory cachedAppCategory(const QString& applicationId);

} // namespace bastovin

#pragma once

#include <QLoggingCategory>

namespace bastovin::setup {

// The crop editor and the area selector.
Q_DECLARE_LOGGING_CATEGORY(lcCrop)

} // namespace bastovin::setup

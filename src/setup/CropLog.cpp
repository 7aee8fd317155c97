/*
 * Defines the logging category that the crop code logs under.
 */
#include "setup/CropLog.h"

namespace bastovin::setup {

Q_LOGGING_CATEGORY(lcCrop, "bastovin.setup.crop")

} // namespace bastovin::setup

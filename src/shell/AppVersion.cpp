/*
 * Pairs the version and build strings the build defines, using the defaults below for undefined
 * macros.
 */
#include "shell/AppVersion.h"

#ifndef BASTOVIN_VERSION
#define BASTOVIN_VERSION ""
#endif
#ifndef BASTOVIN_BUILD
#define BASTOVIN_BUILD ""
#endif

namespace bastovin::shell {

AppVersion AppVersion::current()
{
    return { QStringLiteral(BASTOVIN_VERSION), QStringLiteral(BASTOVIN_BUILD) };
}

} // namespace bastovin::shell

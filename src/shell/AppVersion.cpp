#include "shell/AppVersion.h"

#ifndef BASTOVIN_VERSION
#define BASTOVIN_VERSION ""
#endif
#ifndef BASTOVIN_BUILD
#define BASTOVIN_BUILD ""
#endif

namespace bastovin::shell {

AppVersion AppVersion::of(const QString& version, const QString& build)
{
    const QString unknown = QStringLiteral("?");
    return { version.isEmpty() ? unknown : version, build.isEmpty() ? unknown : build };
}

AppVersion AppVersion::current()
{
    return of(QStringLiteral(BASTOVIN_VERSION), QStringLiteral(BASTOVIN_BUILD));
}

} // namespace bastovin::shell

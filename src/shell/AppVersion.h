#pragma once

#include <QString>

namespace bastovin::shell {

// The version and build number this program was made with; the build number is empty for a
// build made outside a git checkout.
struct AppVersion {
    QString version;
    QString build;

    static AppVersion current();
};

} // namespace bastovin::shell

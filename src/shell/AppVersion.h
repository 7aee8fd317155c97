#pragma once

#include <QString>

namespace bastovin::shell {

// The version and build this program was made with, "?" for either one the build left out.
struct AppVersion {
    QString version;
    QString build;

    static AppVersion current();
    // The same, with "?" for an empty part.
    static AppVersion of(const QString& version, const QString& build);
};

} // namespace bastovin::shell

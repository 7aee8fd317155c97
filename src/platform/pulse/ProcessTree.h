#pragma once

#include <QString>
#include <cstdint>

namespace bastovin::pulse {

// Whether `pid` is `ancestor` or one of its descendants, following parent links in the process
// folder (`procRoot`, /proc by default). Browsers and many players make their sound from a
// child process of the one that owns the window.
bool isSameOrDescendant(
    std::int64_t pid, std::int64_t ancestor, const QString& procRoot = QStringLiteral("/proc"));

// The parent of a process; 0 when it cannot be read.
std::int64_t parentOf(std::int64_t pid, const QString& procRoot = QStringLiteral("/proc"));

} // namespace bastovin::pulse

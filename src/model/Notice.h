#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace bastovin {

// The one banner message of the recorder. Only notices about a finished file carry it, for
// "Show in Folder" and "Play".
struct Notice {
    enum class Kind { info, success, warning, error };

    QUuid id;
    Kind kind = Kind::info;
    QString title;
    QString message;
    std::optional<QString> fileURL; // absolute path

    // A notice with a fresh id.
    static Notice make(
        Kind kind, QString title, QString message, std::optional<QString> fileURL = std::nullopt)
    {
        return { QUuid::createUuid(), kind, std::move(title), std::move(message), std::move(fileURL) };
    }

    friend bool operator==(const Notice&, const Notice&) = default;
};

} // namespace bastovin

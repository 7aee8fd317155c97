#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace bastovin {

// Names the recording the player sheet shows. Its identity is the file's absolute, cleaned
// path, so two spellings of one file are one item.
struct PlayerItem {
    QString url;

    static PlayerItem forFile(const QString& path)
    {
        return { QDir::cleanPath(QFileInfo(path).absoluteFilePath()) };
    }

    friend bool operator==(const PlayerItem&, const PlayerItem&) = default;
};

} // namespace bastovin

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace bastovin::test {

// Reading back what was written, with the ffprobe and ffmpeg command lines.

// `ffprobe -v error -of json ARGS FILE`, parsed; an empty object when it fails.
QJsonObject ffprobe(const QString& file, const QStringList& args);

// ffprobe's description of the file's first stream of a kind: "v" video, "a" sound; an empty
// object when there is none.
QJsonObject firstStream(const QString& file, const QString& kind);

// The decoded bytes of `ffmpeg -v error -i FILE ARGS -` (ARGS name the output format).
QByteArray ffmpegOutput(const QString& file, const QStringList& args);

// How many pictures ffmpeg decodes of the file's first video stream; -1 when it fails.
int decodedPictures(const QString& file);

// The SHA-256 of the file's bytes (empty when it cannot be read): a file that was only read
// keeps it.
QByteArray sha256(const QString& file);

// The top-level boxes of an MP4 file: type and size, in file order. A box cut short by the
// end of the file is listed with the size it claims.
struct Box {
    std::string type;
    qint64 offset = 0;
    qint64 size = 0;
};
std::vector<Box> topLevelBoxes(const QString& file);

} // namespace bastovin::test

/*
 * Runs ffprobe and ffmpeg as child processes and turns what they print into values, and reads
 * files directly for their hash and box layout. The calls share no state: each starts its own
 * process or opens the file anew and blocks until it is done. Waits on a process have a time
 * limit, so a stuck tool gives the failure value instead of a hung test.
 */
#include "common/MediaProbe.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtEndian>

namespace bastovin::test {

QJsonObject ffprobe(const QString& file, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
        QStringList {
            QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json") }
            + args + QStringList { file });
    // The wait also fails when ffprobe could not be started, so a missing program ends here too.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QJsonObject firstStream(const QString& file, const QString& kind)
{
    // A missing "streams" value or an empty array passes through the chain as an undefined value,
    // which ends as an empty object.
    return ffprobe(file, { QStringLiteral("-select_streams"), kind, QStringLiteral("-show_streams") })
        .value(QStringLiteral("streams"))
        .toArray()
        .at(0)
        .toObject();
}

QByteArray ffmpegOutput(const QString& file, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-i"), file }
            + args + QStringList { QStringLiteral("-") });
    if (!process.waitForFinished(60000))
        return {};
    return process.readAllStandardOutput();
}

int decodedPictures(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
            QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file });
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    bool ok = false;
    // The output is a bare number and a line end; anything else, such as no output for a file
    // without video, fails the conversion and gives -1.
    const int count = process.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? count : -1;
}

QByteArray sha256(const QString& file)
{
    QFile f(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return hash.result();
}

std::vector<Box> topLevelBoxes(const QString& file)
{
    std::vector<Box> boxes;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray bytes = f.readAll();
    qint64 offset = 0;
    while (offset + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + offset);
        qint64 size = qFromBigEndian<quint32>(p);
        // A 32-bit size of 1 means that the real size follows the type as 64 bits, making the
        // header 16 bytes long.
        if (size == 1 && offset + 16 <= bytes.size())
            size = static_cast<qint64>(qFromBigEndian<quint64>(p + 8));
        // A size below 8 could not cover its own header, and 0 would keep the loop in place.
        if (size < 8)
            break;
        boxes.push_back({ std::string(bytes.constData() + offset + 4, 4), offset, size });
        offset += size;
    }
    return boxes;
}

} // namespace bastovin::test

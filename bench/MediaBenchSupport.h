#pragma once

// What the export, GIF and library benchmarks share: running the ffmpeg command line as the
// peer, timing, and its quality filters.

#include "common/MediaFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace bastovin::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program to its end; false (with its errors printed) when it fails.
inline bool runProgram(const QString& program, const QStringList& args, QString* errors = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(-1);
    const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError());
    if (errors)
        *errors = stderrText;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), qPrintable(stderrText.right(2000)));
        return false;
    }
    return true;
}

// `ffmpeg -nostdin -v error -y ARGS`, timed in seconds; a negative time when it failed.
inline double timedFfmpeg(const QStringList& args)
{
    const auto start = Clock::now();
    if (!runProgram(QStringLiteral("ffmpeg"),
            QStringList { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                QStringLiteral("-y") }
                + args))
        return -1;
    return secondsSince(start);
}

// The "All" SSIM or "average" PSNR that ffmpeg's filter graph prints; 0 when it printed none.
inline double filterScore(const QStringList& inputs, const QString& graph)
{
    QString errors;
    runProgram(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin") } + inputs
            + QStringList { QStringLiteral("-lavfi"), graph, QStringLiteral("-f"), QStringLiteral("null"),
                QStringLiteral("-") },
        &errors);
    const auto m = QRegularExpression(QStringLiteral(R"((?:All|average):([0-9.]+|inf))")).match(errors);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

struct BenchArguments {
    int runs = 2;
    QString folder; // --keep DIR, else a temporary folder removed at the end
    std::map<QString, int> numbers; // the benchmark's own "--name N"
    std::shared_ptr<QTemporaryDir> temporary;
};

// Reads --runs N, --keep DIR and the benchmark's own whole-number options (with their
// defaults); anything else prints the usage and exits.
inline BenchArguments parseBenchArguments(
    const QStringList& args, const char* usage, std::map<QString, int> numbers = {})
{
    BenchArguments parsed;
    parsed.numbers = std::move(numbers);
    for (int i = 1; i < args.size(); ++i) {
        const QString name = args[i];
        const bool hasValue = i + 1 < args.size();
        if (name == QLatin1String("--runs") && hasValue)
            parsed.runs = std::max(1, args[++i].toInt());
        else if (name == QLatin1String("--keep") && hasValue)
            parsed.folder = args[++i];
        else if (name.startsWith(QLatin1String("--")) && parsed.numbers.count(name.mid(2)) && hasValue)
            parsed.numbers[name.mid(2)] = std::max(1, args[++i].toInt());
        else {
            std::fprintf(stderr, "usage: %s\n", usage);
            std::exit(2);
        }
    }
    if (parsed.folder.isEmpty()) {
        parsed.temporary = std::make_shared<QTemporaryDir>();
        parsed.folder = parsed.temporary->path();
    }
    QDir().mkpath(parsed.folder);
    return parsed;
}

// A recording like the recorder's (testsrc2 with a tone, 30 fps, fragmented) in the folder,
// made once and kept with --keep; "" when ffmpeg failed.
inline QString benchRecording(
    const QString& folder, const QString& name, int width, int height, double seconds)
{
    const QString path = folder + u'/' + name;
    if (QFileInfo::exists(path))
        return path;
    test::SourceSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    return test::makeSource(path, spec);
}

inline double megabytes(const QString& path)
{
    return double(QFileInfo(path).size()) / 1e6;
}

} // namespace bastovin::bench

#pragma once

// What the export, GIF and library benchmarks share: running the ffmpeg command line as the
// peer, timing, and its quality filters.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>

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

inline double megabytes(const QString& path)
{
    return double(QFileInfo(path).size()) / 1e6;
}

} // namespace bastovin::bench

/*
 * Turns an entry of the export menu into a running export. An entry is plain data: its kind
 * decides the section, the texts, the file name's tag and the exporter, while the numbers are read
 * only for the kinds that use them. Tag and extension go into a destination name built from the
 * source's own path and numbered until one is free. The file made under that name then goes to
 * runExportChoice along with the range from exportRange. No state is kept between calls besides
 * the constant table.
 */
#include "player/ExportChoices.h"

#include "exports/ExportFunctions.h"
#include "player/PlayerTexts.h"
#include "player/TrimRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <cmath>
#include <filesystem>

namespace bastovin {

namespace t = playerTexts;

// The switch names each kind and has no default, so a compiler that warns of unhandled enumerators
// points here when a kind is added. The last kinds break out to the final return, which leaves no
// path without a value.
ExportSection ExportChoice::section() const
{
    switch (kind) {
    case ExportKind::FastTrim:
    case ExportKind::PreciseTrim:
        return ExportSection::Trim;
    case ExportKind::Resolution:
    case ExportKind::Hevc4K:
        return ExportSection::Resolution;
    case ExportKind::Small:
    case ExportKind::Gif:
        break;
    }
    return ExportSection::Share;
}

QString ExportChoice::label() const
{
    switch (kind) {
    case ExportKind::FastTrim:
    case ExportKind::PreciseTrim:
        return QString::fromUtf16(t::trimming);
    case ExportKind::Resolution:
        return QString::fromUtf16(t::exportingPrefix) + QString::number(height) + QString::fromUtf16(t::exportingSuffix);
    case ExportKind::Hevc4K:
        return QString::fromUtf16(t::exportingHevc);
    case ExportKind::Small:
        return QString::fromUtf16(t::compressing);
    case ExportKind::Gif:
        break;
    }
    return QString::fromUtf16(t::makingGif);
}

// The tag ends up in a file name, so it is a fixed literal or a number and not one of the player's
// texts. A Resolution entry of 1440 gives "1440p", which turns clip.mp4 into "clip 1440p.mp4". The
// Hevc4K tag spells out its own 2160 and does not follow the height field.
QString ExportChoice::tag() const
{
    switch (kind) {
    case ExportKind::FastTrim:
    case ExportKind::PreciseTrim:
        return QStringLiteral("trimmed");
    case ExportKind::Resolution:
        return QString::number(height) + u'p';
    case ExportKind::Hevc4K:
        return QStringLiteral("2160p HEVC");
    case ExportKind::Small:
        return QStringLiteral("small");
    case ExportKind::Gif:
        break;
    }
    return QStringLiteral("export");
}

QString ExportChoice::extension() const
{
    return kind == ExportKind::Gif ? QStringLiteral("gif") : QStringLiteral("mp4");
}

const std::array<ExportChoice, 10>& exportChoices()
{
    // Built on the first call and shared by reference from then on. The columns are kind, title,
    // height, fps and maxSize, so a Gif entry has to give a height of 0 to reach the two after it.
    // The size is part of the type: a row added here needs the count raised in the header too, and
    // a row too few would leave an entry with a null title.
    static const std::array<ExportChoice, 10> choices { {
        { ExportKind::FastTrim, t::fastTrim },
        { ExportKind::PreciseTrim, t::preciseTrim },
        { ExportKind::Resolution, t::res1080, 1080 },
        { ExportKind::Resolution, t::res1440, 1440 },
        { ExportKind::Resolution, t::res2160, 2160 },
        { ExportKind::Hevc4K, t::hevc2160, 2160 },
        { ExportKind::Small, t::smallMp4 },
        { ExportKind::Gif, t::gif15, 0, 15, 800 },
        { ExportKind::Gif, t::gif12, 0, 12, 640 },
        { ExportKind::Gif, t::gif10, 0, 10, 480 },
    } };
    return choices;
}

QString resolutionLabel(const QString& title, int height, int sourceHeight)
{
    if (sourceHeight <= 0)
        return title;
    // One line of difference still counts as the original size: 1080 matches a recording of 1079
    // or 1081 lines, while one of 1082 lines gets the bare title. 1440 on a recording of 1080
    // lines is marked as upscaled.
    if (std::abs(height - sourceHeight) < 2)
        return title + QString::fromUtf16(t::originalSize);
    if (height > sourceHeight)
        return title + QString::fromUtf16(t::upscaled);
    return title;
}

namespace {

bool somethingAt(const QString& path)
{
    std::error_code error;
    // symlink_status looks at the link itself and not at its target. With an error code passed in,
    // a failure is reported there instead of thrown.
    const auto status = std::filesystem::symlink_status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    // A path that cannot be looked at is not taken either.
    if (error && error != std::errc::no_such_file_or_directory)
        return true;
    return std::filesystem::exists(status);
}

} // namespace

namespace {

// "<name> <tag>.<ext>" for n = 1, "<name> <tag> <n>.<ext>" after it.
QString destinationName(const QString& source, const QString& tag, const QString& extension, int n)
{
    const QFileInfo file(source);
    // completeBaseName drops only the last suffix: /v/talk.v2.mp4 with the tag "small" and n = 2
    // becomes "/v/talk.v2 small 2.mp4".
    const QString base = QDir(file.path()).filePath(file.completeBaseName()) + u' ' + tag;
    return n == 1 ? base + u'.' + extension : base + u' ' + QString::number(n) + u'.' + extension;
}

} // namespace

QString uniqueDestination(const QString& source, const QString& tag, const QString& extension)
{
    int n = 1;
    while (somethingAt(destinationName(source, tag, extension, n)))
        ++n;
    return destinationName(source, tag, extension, n);
}

std::optional<ExportFile> createUniqueDestination(
    const QString& source, const QString& tag, const QString& extension, int* error)
{
    for (int n = 1;; ++n) {
        int failure = 0;
        if (auto file = ExportFile::create(destinationName(source, tag, extension, n), &failure))
            return file;
        // Only a name already taken leads to the next number; another errno ends the search at
        // once and is handed to the caller. The test against the largest int ends the loop before
        // ++n could overflow.
        if (failure != EEXIST || n == std::numeric_limits<int>::max()) {
            if (error)
                *error = failure;
            return std::nullopt;
        }
    }
}

media::TimeRange exportRange(double start, double end)
{
    // The second argument is a length. A selection that is too short, or whose end lies before its
    // start, is lengthened at its end; the start stays where it was asked for.
    return media::TimeRange::fromSeconds(start, std::max(end - start, trim::kMinimumSelection));
}

QCoro::Task<> runExportChoice(ExportChoice choice, QString source, media::TimeRange range, ExportFile dest,
    std::stop_token stop, std::function<void(double)> progress)
{
    // This is no coroutine itself: it picks an exporter and returns that one's task, so the
    // arguments are moved straight on into it.
    switch (choice.kind) {
    case ExportKind::FastTrim:
        return exportMP4(std::move(source), range, ExportPreset::Passthrough, std::move(dest), std::move(stop),
            std::move(progress));
    case ExportKind::PreciseTrim:
        return exportMP4(std::move(source), range, ExportPreset::HighestQuality, std::move(dest), std::move(stop),
            std::move(progress));
    case ExportKind::Resolution:
        return exportScaled(std::move(source), range, choice.height, false, std::move(dest), std::move(stop),
            std::move(progress));
    // Differs from Resolution only in the flag after the height.
    case ExportKind::Hevc4K:
        return exportScaled(std::move(source), range, choice.height, true, std::move(dest), std::move(stop),
            std::move(progress));
    case ExportKind::Small:
        return exportMP4(std::move(source), range, ExportPreset::Preset1280x720, std::move(dest), std::move(stop),
            std::move(progress));
    case ExportKind::Gif:
        break;
    }
    return exportGIF(std::move(source), range, choice.fps, choice.maxSize, std::move(dest), std::move(stop),
        std::move(progress));
}

} // namespace bastovin

#pragma once

#include "exports/ExportFile.h"
#include "platform/media/TimeRange.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>

namespace bastovin {

// The exports the player's export bar offers, one entry per menu item.
enum class ExportKind { FastTrim, PreciseTrim, Resolution, Hevc4K, Small, Gif };
enum class ExportSection { Trim, Resolution, Share };

struct ExportChoice {
    ExportKind kind;
    const char16_t* title;
    int height = 0; // Resolution, Hevc4K
    int fps = 0; // Gif
    int maxSize = 0; // Gif

    ExportSection section() const;
    // What the bar shows while it runs, the word added to the file's name, and its extension.
    QString label() const;
    QString tag() const;
    QString extension() const;
};

// The menu's entries in order.
const std::array<ExportChoice, 10>& exportChoices();

// A resolution entry's title for a recording `sourceHeight` lines high (0 when unknown).
QString resolutionLabel(const QString& title, int height, int sourceHeight);

// "<name> <tag>.<ext>" beside the source, else "<name> <tag> 2.<ext>", 3, …: the first that
// does not exist, so no export ever replaces a file. Anything at the path counts, a dangling
// link or a folder too.
QString uniqueDestination(const QString& source, const QString& tag, const QString& extension);
// The same name, made at once as an empty file of the export's own: each name is tried with an
// exclusive create, so a name taken between looking and making is passed over, never
// replaced. None when the folder refuses (with the errno in `error`).
std::optional<ExportFile> createUniqueDestination(
    const QString& source, const QString& tag, const QString& extension, int* error = nullptr);

// The selection an export takes: at least the minimum selection long, on the media grid.
media::TimeRange exportRange(double start, double end);

// Runs one export of the menu into `dest`, the file made for it (see ExportFunctions.h for
// what each leaves behind).
using ExportRunner = std::function<QCoro::Task<>(ExportChoice choice, QString source, media::TimeRange range,
    ExportFile dest, std::stop_token stop, std::function<void(double)> progress)>;
QCoro::Task<> runExportChoice(ExportChoice choice, QString source, media::TimeRange range, ExportFile dest,
    std::stop_token stop, std::function<void(double)> progress);

} // namespace bastovin

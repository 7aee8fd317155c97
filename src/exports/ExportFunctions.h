#pragma once

#include "exports/ExportError.h"
#include "exports/ExportFile.h"
#include "exports/ExportPresets.h"
#include "platform/media/ExportControl.h"
#include "platform/media/PictureSize.h"
#include "platform/media/TimeRange.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>
#include <stop_token>

namespace bastovin {

// The exports of a recording's selection into a new file at `dest`. Each runs on the exports'
// own threads, at a lower priority than recording and with fewer encoder threads while a
// recording runs, and reports progress (0 to 1, rising, from those threads): every 0.15 s
// for MP4, after every picture for GIF, and exactly 1 at the end. Each ends in one of:
//   - normally: the file is complete;
//   - ExportError: failed (with the text to show) or unavailable for this video;
//   - ExportCancelled, once `stop` is requested: checked for every packet and picture;
//   - media::MediaError: the recording could not be read at all (before anything was done).
// Once the export is set up it writes into the file `dest` gives (see ExportTarget): the file
// its caller made for it (the sheet makes each export's file once, exclusively, see
// ExportFile), written through its own descriptor, never opened again by its name; else one it
// makes at the name, exclusively; never through a link. What a failure or a stop leaves is
// removed, but only while the name still holds that file: the destination exists afterwards
// only when the export succeeded, and never loses a file someone else put there meanwhile.
//
// The range is cut to the recording's own stretch, keeping at least one picture.

// Copies (Passthrough) or encodes again (HighestQuality, Preset1280x720) the range. A
// Passthrough of streams MP4 cannot carry as they are falls back to HighestQuality.
QCoro::Task<> exportMP4(QString source, media::TimeRange range, ExportPreset preset, ExportTarget dest,
    std::stop_token stop, std::function<void(double)> progress);
// Encodes the range upright at `height` lines (H.264, or HEVC tagged "hvc1"), the width
// following the picture's shape, both even, at the steady rate the recording was made at, so
// that every picture of it is kept.
QCoro::Task<> exportScaled(QString source, media::TimeRange range, int height, bool hevc, ExportTarget dest,
    std::stop_token stop, std::function<void(double)> progress);
// An animated GIF of at most the first 30 s of the range at `fps` pictures a second, fitted
// into maxSize x maxSize (never enlarged), looping forever.
QCoro::Task<> exportGIF(QString source, media::TimeRange range, int fps, int maxSize, ExportTarget dest,
    std::stop_token stop, std::function<void(double)> progress);

// The same work on the calling thread (the benchmarks use these directly).
void runExportMP4(const QString& source, media::TimeRange range, ExportPreset preset, const ExportTarget& dest,
    const media::ExportControl& control);
void runExportScaled(const QString& source, media::TimeRange range, int height, bool hevc,
    const ExportTarget& dest, const media::ExportControl& control);
void runExportGIF(const QString& source, media::TimeRange range, int fps, int maxSize, const ExportTarget& dest,
    const media::ExportControl& control);

// Where the GIF export's pictures come from: each the picture on screen at a time of the
// recording, drawn upright as RGBX into a buffer of size() (4 bytes a pixel, rows packed).
// Times never go back.
class GifFrameSource {
public:
    virtual ~GifFrameSource() = default;
    virtual media::PictureSize size() const = 0;
    // False when there is no picture at this time; the GIF then goes on without it.
    virtual bool draw(std::int64_t at, AVRational timeBase, std::uint8_t* rgbx) = 0;
};

// The GIF export's threads beside the frame loop's: one quantises each picture, the other
// codes and writes it.
enum class GifStage { Quantize, Write };
// Runs on a stage's thread before it takes each picture (lets tests make a stage fail).
using GifStageHook = std::function<void(GifStage)>;

// The GIF export's frame loop over any picture source; `range` already cut to the recording.
void writeGIF(GifFrameSource& frames, media::TimeRange range, int fps, const ExportTarget& dest,
    const media::ExportControl& control, const GifStageHook& beforeStage = {});

// Pictures of a range at `fps` a second: at most 30 s of it, at least one picture.
std::int64_t gifFrameCount(media::TimeRange range, int fps);
// The delay of picture i in hundredths, given the hundredths already shown.
int gifDelay(std::int64_t index, int fps, std::int64_t shown);
// The size of an upright picture of dw x dh scaled to `height` lines, both sides even.
media::PictureSize scaledRenderSize(double displayWidth, double displayHeight, int height);
// The steady rate of a scaled export for a recording's nominal rate (0 when unknown): at most
// 60.
int scaledFrameRate(double nominal);

} // namespace bastovin

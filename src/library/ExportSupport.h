#pragma once

// What the export functions share; not for their callers.

#include "library/ExportError.h"
#include "library/ExportFile.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/TimeRange.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace bastovin::exportSupport {

inline std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The file an export writes into: the one its caller made for it at `dest` (the sheet makes
// each export's file exclusively), else one made here, exclusively. Only that file is ever
// removed again. Throws ExportError when there is neither (a link or a folder at `dest`, a
// folder that refuses).
inline ExportFile exportTarget(const QString& dest)
{
    int error = 0;
    if (auto made = ExportFile::create(dest, &error))
        return *made;
    if (error == EEXIST)
        if (auto there = ExportFile::existing(dest))
            return *there;
    throw ExportError::failed(QString::fromLocal8Bit(std::strerror(error)));
}

// The range cut to the recording's video, keeping one picture at least.
inline media::TimeRange withinRecording(media::TimeRange range, const media::MediaInfo& info)
{
    using media::TimeRange;
    const std::int64_t start = TimeRange::ticks(info.start);
    const std::int64_t duration = std::isfinite(info.duration) ? TimeRange::ticks(info.duration)
                                                               : std::numeric_limits<std::int64_t>::max() / 4;
    const double rate = info.nominalFrameRate > 0 ? info.nominalFrameRate : 30.0;
    const std::int64_t frame = std::max<std::int64_t>(1, std::llround(TimeRange::kTicksPerSecond / rate));
    return range.within(start, duration, frame);
}

} // namespace bastovin::exportSupport

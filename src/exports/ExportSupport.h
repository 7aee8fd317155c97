#pragma once

// What the export functions share; not for their callers.

#include "exports/ExportError.h"
#include "exports/ExportFile.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/OutputFile.h"
#include "platform/media/TimeRange.h"

#include <QFile>
#include <QString>
#include <cmath>
#include <limits>
#include <string>

namespace bastovin::exportSupport {

inline std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The export's file as the media layer writes it: through its descriptor only.
inline media::HeldFile held(const ExportFile& file)
{
    return { local(file.path()), file.descriptor() };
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

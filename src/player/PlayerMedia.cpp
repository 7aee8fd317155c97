#include "player/PlayerMedia.h"

#include "model/Formatting.h"
#include "platform/media/InputFile.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/MediaInput.h"
#include "platform/media/Thumbnail.h"
#include "player/PlayerTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <exception>

namespace bastovin {

namespace {

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

PlayerMedia describePlayerMedia(const QString& path)
{
    PlayerMedia media;
    media::MediaInfo info;
    PlayerSource source;
    try {
        // The player gets this very file, and only once the reader that reads nothing but MP4
        // has taken it: the player's back end tries every format it knows (a playlist saved
        // as ".mp4" would have it fetch what the playlist lists).
        source.file = std::make_shared<const media::InputFile>(local(path));
        const media::MediaInput input(source.file);
        info = media::describeMedia(input);
        source.extent = input.extent();
    } catch (const std::exception& e) {
        media.problem = QString::fromUtf16(playerTexts::cannotRead) + QString::fromUtf8(e.what()) + u'.';
        return media;
    }
    // A video without a single picture (a recording stopped before its first, a copy cut
    // short before it): the player would find nothing to show.
    if ((info.hasVideo && !(info.duration > 0)) || (!info.hasVideo && !info.hasAudio)) {
        media.problem = QString::fromUtf16(playerTexts::noPictures);
        return media;
    }
    if (std::isfinite(info.start))
        media.start = info.start;
    QStringList parts;
    if (std::isfinite(info.duration) && info.duration > 0) {
        media.duration = info.duration;
        parts << formatDuration(info.duration);
    }
    if (info.hasVideo && info.width > 0 && info.height > 0) {
        parts << QString::number(info.width) + QString::fromUtf16(playerTexts::sizeSeparator)
                + QString::number(info.height);
        media.sourceHeight = std::abs(info.height);
    }
    const QFileInfo file(path);
    if (file.exists())
        parts << formatByteCount(file.size());
    media.info = parts.join(QString::fromUtf16(playerTexts::infoSeparator));
    media.source = std::move(source);
    return media;
}

QList<QImage> collectThumbnails(double duration, const std::function<std::optional<QImage>(double)>& picture,
    const std::stop_token& stop)
{
    QList<QImage> pictures;
    if (!(duration > 0))
        return pictures;
    for (int i = 0; i < kTimelineThumbnails && !stop.stop_requested(); ++i) {
        if (std::optional<QImage> image = picture((i + 0.5) * duration / kTimelineThumbnails))
            pictures << std::move(*image);
    }
    return pictures;
}

QList<QImage> timelineThumbnails(const QString& path, double duration, std::stop_token stop)
{
    try {
        media::MediaInput input(local(path), stop);
        const double start = input.video() ? media::describeMedia(input).start : 0;
        const media::PictureSize box { kTimelineThumbnailBox.width(), kTimelineThumbnailBox.height() };
        return collectThumbnails(
            duration,
            [&](double at) -> std::optional<QImage> {
                try {
                    return media::makeThumbnail(input, start + at, box);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            },
            stop);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace bastovin

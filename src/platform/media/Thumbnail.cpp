/*
 * Decodes a single picture and converts it, turned and scaled, straight into a QImage's memory. A
 * MediaError on the way becomes an empty result, while other exceptions still reach the caller.
 */
#include "platform/media/Thumbnail.h"

#include "platform/media/MediaInfo.h"
#include "platform/media/UprightConverter.h"
#include "platform/media/VideoFrames.h"

namespace bastovin::media {

std::optional<QImage> makeThumbnail(MediaInput& input, double seconds, PictureSize box)
{
    if (!input.video())
        return std::nullopt;
    try {
        // One picture: a second decoder thread would only wait.
        VideoFrames frames(input, 1);
        // Without a seek, `next()` is simply asked for its first picture.
        if (!std::isnan(seconds))
            frames.seek(seconds);
        const AVFrame* frame = frames.next();
        if (!frame)
            return std::nullopt;
        const int rotation = streamRotation(frames.stream());
        // A quarter turn swaps the sides before fitting: 1920x1080 turned by 90 is fitted as
        // 1080x1920, so the box applies to the picture as seen.
        const PictureSize upright = rotation % 180 ? PictureSize { frame->height, frame->width }
                                                   : PictureSize { frame->width, frame->height };
        const PictureSize size = fitInside(upright, box);
        // QImage's RGB32 is 0xffRRGGBB in native byte order.
        const AVPixelFormat format
            = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
        QImage image(size.width, size.height, QImage::Format_RGB32);
        if (image.isNull())
            return std::nullopt;
        UprightConverter converter(rotation, size.width, size.height, format, SWS_BICUBIC);
        // The converter needs the image's own stride to find the start of each row.
        if (!converter.draw(*frame, image.bits(), image.bytesPerLine()))
            return std::nullopt;
        return image;
    } catch (const MediaError&) {
        return std::nullopt;
    }
}

} // namespace bastovin::media

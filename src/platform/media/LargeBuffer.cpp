#include "platform/media/LargeBuffer.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
}

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace bastovin::media {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

void freeLarge(void*, std::uint8_t* data)
{
    std::free(data);
}

} // namespace

AVBufferRef* allocateLargeBuffer(std::size_t size)
{
    if (size == 0)
        return nullptr;
    const std::size_t alignment = size >= kHugePage ? kHugePage : 64;
    void* data = nullptr;
    if (posix_memalign(&data, alignment, size) != 0)
        return nullptr;
    // Only whole huge pages: a tail shorter than one stays on small pages rather than pulling a
    // mostly unused huge page into memory. A system without them refuses, which changes nothing.
    if (const std::size_t whole = size & ~(kHugePage - 1); whole > 0)
        madvise(data, whole, MADV_HUGEPAGE);
    AVBufferRef* buffer = av_buffer_create(static_cast<std::uint8_t*>(data), size, freeLarge, nullptr, 0);
    if (!buffer)
        std::free(data);
    return buffer;
}

int allocatePicture(AVFrame* frame)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (frame->width <= 0 || frame->height <= 0)
        return AVERROR(EINVAL);
    int linesizes[4] = {};
    int r = av_image_fill_linesizes(linesizes, format, FFALIGN(frame->width, 64));
    if (r < 0)
        return r;
    ptrdiff_t strides[4] = {};
    for (int i = 0; i < 4; ++i)
        strides[i] = linesizes[i];
    std::size_t planes[4] = {};
    r = av_image_fill_plane_sizes(planes, format, FFALIGN(frame->height, 32), strides);
    if (r < 0)
        return r;
    std::size_t total = 0;
    for (const std::size_t plane : planes)
        total += plane;
    // Room for readers and writers that go a vector past the last row, as av_frame_get_buffer
    // leaves it.
    AVBufferRef* buffer = allocateLargeBuffer(total + 64);
    if (!buffer)
        return AVERROR(ENOMEM);
    std::uint8_t* at = buffer->data;
    for (int i = 0; i < 4 && planes[i] > 0; ++i) {
        frame->data[i] = at;
        frame->linesize[i] = linesizes[i];
        at += planes[i];
    }
    av_buffer_unref(&frame->buf[0]);
    frame->buf[0] = buffer;
    frame->extended_data = frame->data;
    return 0;
}

} // namespace bastovin::media

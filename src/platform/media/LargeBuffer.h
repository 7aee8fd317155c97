#pragma once

#include <cstddef>

struct AVBufferRef;
struct AVFrame;

namespace bastovin::media {

// A refcounted buffer of `size` bytes, 64-byte aligned, whose whole 2 MB stretches the system
// may back with huge pages. For pictures: they are touched whole many times a second, and in
// fresh memory every first touch of each 4 KB page is a page fault of its own (tens of
// milliseconds a picture on a busy virtual machine). Null when the memory cannot be had.
AVBufferRef* allocateLargeBuffer(std::size_t size);

// What av_frame_get_buffer does for a video frame whose format, width and height are set (rows
// 64-byte aligned, the height padded to 32 rows), in one such buffer. A negative error code when
// it fails.
int allocatePicture(AVFrame* frame);

} // namespace bastovin::media

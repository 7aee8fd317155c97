/*
 * Fetches the pointer image through XFixes and blends it into a BGRA picture in memory. readCursor
 * gives nothing if any step fails, and its copy of the pixels outlives the reply. blendCursor
 * needs no connection and changes only the bytes of covered pixels.
 */
#include "platform/x11/Cursor.h"

#include <algorithm>
#include <cstring>
#include <xcb/xfixes.h>

namespace bastovin::x11 {

std::optional<CursorImage> readCursor(Connection& c)
{
    if (!c.hasExtension(&xcb_xfixes_id))
        return std::nullopt;
    // XFixes answers only clients that said which version they speak.
    const bool ready = c.ensure("xfixes", [&] {
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c.get(), xcb_xfixes_query_version(c.get(), 4, 0), nullptr));
        return version != nullptr;
    });
    if (!ready)
        return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c.get(), xcb_xfixes_get_cursor_image(c.get()), nullptr));
    if (!reply)
        return std::nullopt;
    CursorImage cursor;
    cursor.position = QPoint(reply->x, reply->y);
    cursor.hotspot = QPoint(reply->xhot, reply->yhot);
    cursor.width = reply->width;
    cursor.height = reply->height;
    cursor.serial = reply->cursor_serial;
    // The length counts pixels, not bytes. A reply with fewer than width * height is refused,
    // since the copy below would read past its end.
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(reply.get());
    if (count < cursor.width * cursor.height)
        return std::nullopt;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    cursor.argb.assign(pixels, pixels + static_cast<std::size_t>(cursor.width) * cursor.height);
    return cursor;
}

void blendCursor(
    const CursorImage& cursor, QPoint origin, std::uint8_t* bgra, int width, int height, int stride)
{
    // The image starts at the hot spot's position minus its offset. With position (100, 50), hot
    // spot (4, 4) and origin (90, 60), left is 6 and top is -14: drawing starts in picture row 0
    // with cursor row 14. A cursor wholly outside leaves an empty range, and the loops do nothing.
    const int left = cursor.position.x() - cursor.hotspot.x() - origin.x();
    const int top = cursor.position.y() - cursor.hotspot.y() - origin.y();
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(width, left + cursor.width);
    const int y1 = std::min(height, top + cursor.height);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* src = cursor.argb.data() + static_cast<std::size_t>(y - top) * cursor.width;
        std::uint8_t* dst = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t s = src[x - left];
            const std::uint32_t alpha = s >> 24;
            if (alpha == 0)
                continue;
            std::uint8_t* d = dst + x * 4;
            // A premultiplied channel is at most alpha, so the sum stays within 255; 127 rounds
            // the division to nearest. With alpha 128, source 128 and destination 100, keep is 127
            // and the result is 128 + 12827 / 255 = 178. The low byte of s is blue, matching d[0].
            const std::uint32_t keep = 255 - alpha;
            // Premultiplied source over an opaque destination.
            d[0] = static_cast<std::uint8_t>((s & 0xff) + (d[0] * keep + 127) / 255);
            d[1] = static_cast<std::uint8_t>(((s >> 8) & 0xff) + (d[1] * keep + 127) / 255);
            d[2] = static_cast<std::uint8_t>(((s >> 16) & 0xff) + (d[2] * keep + 127) / 255);
            d[3] = 255;
        }
    }
}

} // namespace bastovin::x11

#include "platform/x11/WindowPictures.h"

#include "platform/x11/CompositingManager.h"
#include "platform/x11/DamageWatch.h"
#include "platform/x11/WindowGrabber.h"
#include "platform/x11/Windows.h"

#include <cstdlib>
#include <cstring>
#include <xcb/composite.h>

namespace bastovin::x11 {

WindowPictures::WindowPictures()
{
    requireCaptureSession(c_);
}

// Closing the connection ends the redirections it made.
WindowPictures::~WindowPictures() = default;

std::optional<QImage> WindowPictures::read(xcb_window_t client, xcb_window_t frame)
{
    xcb_connection_t* x = c_.get();
    // Errors of requests no reply was asked for (a window gone meanwhile) wait here otherwise.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x))
        std::free(event);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, client), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    if (redirected_.count(client)) {
        if (auto picture = readContent(client))
            return picture;
        // Not redirected after all: the window that had this id before is gone.
        redirected_.erase(client);
    }
    // The window manager's frame is the window among the root's children; without one known,
    // the client's own ancestor there.
    const xcb_window_t topLevel = frame ? frame : topLevelOf(c_, client);
    const auto hidden = hiddenParts(topLevel, client);
    if (hidden && hidden->isEmpty())
        if (auto picture = readDrawable(client))
            return picture;
    // What cannot be told is taken to be hidden as a whole.
    redirect(client, hidden.value_or(QRegion(0, 0, 0x7fff, 0x7fff)));
    return readContent(client);
}

std::optional<QRegion> WindowPictures::hiddenParts(xcb_window_t topLevel, xcb_window_t client)
{
    xcb_connection_t* x = c_.get();
    auto treeCookie = xcb_query_tree(x, c_.root());
    auto whereCookie = xcb_translate_coordinates(x, client, c_.root(), 0, 0);
    auto clientCookie = xcb_get_geometry(x, client);
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, treeCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> where(xcb_translate_coordinates_reply(x, whereCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> clientGeometry(xcb_get_geometry_reply(x, clientCookie, nullptr));
    if (!tree || !where || !clientGeometry)
        return std::nullopt;
    const QRect area(where->dst_x, where->dst_y, clientGeometry->width, clientGeometry->height);
    const QRect screen(0, 0, c_.screen()->width_in_pixels, c_.screen()->height_in_pixels);
    if (!screen.contains(area))
        return QRegion(QRect(QPoint(0, 0), area.size())); // partly off the screen: all of it

    // The root's children from the bottom of the stack to the top: those above ours.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int at = 0;
    while (at < count && children[at] != topLevel)
        ++at;
    if (at == count)
        return std::nullopt;
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = at + 1; i < count; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(x, children[i]));
        geometryCookies.push_back(xcb_get_geometry(x, children[i]));
    }
    QRegion hidden;
    for (std::size_t i = 0; i < attributeCookies.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x, attributeCookies[i], nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, geometryCookies[i], nullptr));
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = geometry->border_width;
        const QRect above(
            geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        if (above.intersects(area))
            hidden += above.intersected(area).translated(-area.topLeft());
    }
    return hidden;
}

void WindowPictures::redirect(xcb_window_t client, const QRegion& hidden)
{
    xcb_connection_t* x = c_.get();
    redirected_.insert(client);
    xcb_composite_redirect_window(x, client, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, client), nullptr));
    const QRegion missing
        = geometry ? hidden.intersected(QRect(0, 0, geometry->width, geometry->height)) : QRegion();
    // A compositing manager keeps every window's content whole: nothing is missing.
    if (missing.isEmpty() || hasCompositingManager(c_)) {
        xcb_flush(x);
        return;
    }
    DamageWatch paint(c_, client);
    // The parts that were hidden are cleared with exposures: the server asks the application to
    // paint them (only them), and as they are not on the screen, nothing there changes.
    for (const QRect& r : missing)
        xcb_clear_area(x, 1, client, static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
            static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()));
    // What the clearing drew is not the application's paint, which is over once it has covered
    // what was cleared, or has gone quiet.
    paint.restart();
    paint.awaitPaint(missing,
        { std::chrono::milliseconds(150), std::chrono::milliseconds(15), std::chrono::milliseconds(300) });
}

std::optional<QImage> WindowPictures::readContent(xcb_window_t client)
{
    xcb_connection_t* x = c_.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(x);
    xcb_composite_name_window_pixmap(x, client, pixmap);
    auto picture = readDrawable(pixmap);
    xcb_free_pixmap(x, pixmap);
    return picture;
}

std::optional<QImage> WindowPictures::readDrawable(xcb_drawable_t drawable)
{
    xcb_connection_t* x = c_.get();
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, drawable), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 || c_.bitsPerPixel(geometry->depth) != 32)
        return std::nullopt;
    const int width = geometry->width;
    const int height = geometry->height;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, width, height, ~0u), nullptr));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < rowBytes * height)
        return std::nullopt;
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return std::nullopt;
    const std::uint8_t* data = xcb_get_image_data(image.get());
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), data + rowBytes * y, rowBytes);
    makeOpaque(picture.bits(), width, height, static_cast<int>(picture.bytesPerLine()));
    return picture;
}

} // namespace bastovin::x11

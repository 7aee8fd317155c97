/*
 * Wraps an xcb connection with its screen, an atom cache and a record of finished extension
 * handshakes, and adds helpers that read window properties through it. The constructor either ends
 * with a usable connection or throws. Atoms and handshakes have a mutex each, and the helpers hand
 * back copies, because a reply is freed when its Reply goes out of scope.
 */
#include "platform/x11/Connection.h"

#include "platform/PlatformError.h"

#include <cstdlib>
#include <cstring>
#include <xcb/composite.h>

namespace bastovin::x11 {

void throwCaptureUnavailable()
{
    throw PlatformError(QStringLiteral("x11"), PlatformError::kCaptureDeclined,
        QStringLiteral("Window capture needs an X11 session."));
}

Connection::Connection()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        throwCaptureUnavailable();
    int screenNumber = 0;
    c_ = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, and that must be disconnected too. It
    // happens here because the destructor does not run for a constructor that throws.
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        c_ = nullptr;
        throwCaptureUnavailable();
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    screen_ = it.data;
    screenNumber_ = screenNumber;
    if (!screen_) {
        xcb_disconnect(c_);
        c_ = nullptr;
        throwCaptureUnavailable();
    }
}

Connection::~Connection()
{
    if (c_)
        xcb_disconnect(c_);
}

xcb_atom_t Connection::atom(const std::string& name)
{
    {
        std::lock_guard lock(atomsMutex_);
        if (auto it = atoms_.find(name); it != atoms_.end())
            return it->second;
    }
    // The lock above is released first, as prefetch takes the same non-recursive mutex. A failed
    // request leaves no entry, so the lookup below gives XCB_ATOM_NONE and the next call asks
    // again.
    prefetch({ name });
    std::lock_guard lock(atomsMutex_);
    auto it = atoms_.find(name);
    return it == atoms_.end() ? xcb_atom_t(XCB_ATOM_NONE) : it->second;
}

void Connection::prefetch(const std::vector<std::string>& names)
{
    // All requests go out before the first reply is awaited, which is what makes it one round
    // trip. The mutex is not held while waiting; two threads asking for the same name just store
    // the same atom twice.
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> cookies;
    {
        std::lock_guard lock(atomsMutex_);
        for (const auto& name : names)
            if (!atoms_.count(name))
                cookies.emplace_back(
                    name, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str()));
    }
    for (auto& [name, cookie] : cookies) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookie, nullptr));
        if (!reply)
            continue;
        std::lock_guard lock(atomsMutex_);
        atoms_[name] = reply->atom;
    }
}

bool Connection::hasExtension(xcb_extension_t* extension) const
{
    const auto* data = xcb_get_extension_data(c_, extension);
    return data && data->present;
}

int Connection::bitsPerPixel(int depth) const
{
    const xcb_setup_t* setup = xcb_get_setup(c_);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

bool Connection::ensure(const std::string& key, const std::function<bool()>& setUp)
{
    // setUp runs with the mutex held, so two threads cannot do the same handshake at once, and
    // setUp must not call ensure on this connection. A failure is not recorded and is tried again
    // next time.
    std::lock_guard lock(readyMutex_);
    if (ready_.count(key))
        return true;
    if (!setUp())
        return false;
    ready_.insert(key);
    return true;
}

void requireCaptureSession(Connection& connection)
{
    // The presence check comes first because xcb shuts the connection down when a request is sent
    // to an extension the server lacks.
    if (!connection.hasExtension(&xcb_composite_id))
        throwCaptureUnavailable();
    Reply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        connection.get(), xcb_composite_query_version(connection.get(), 0, 4), nullptr));
    // NameWindowPixmap arrived with version 0.2.
    if (!version || (version->major_version == 0 && version->minor_version < 2))
        throwCaptureUnavailable();
}

std::vector<std::uint8_t> readProperty(
    Connection& c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t maxLongs)
{
    std::vector<std::uint8_t> bytes;
    if (property == XCB_ATOM_NONE)
        return bytes;
    // maxLongs counts units of four bytes: the default 1 << 16 reads up to 262144 bytes, and a
    // longer property is cut off there.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, window, property, type, 0, maxLongs), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return bytes;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    bytes.assign(data, data + xcb_get_property_value_length(reply.get()));
    return bytes;
}

std::vector<std::uint32_t> readCardinals(
    Connection& c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    auto bytes = readProperty(c, window, property, type);
    // A tail shorter than four bytes is dropped: 10 bytes give 2 values.
    std::vector<std::uint32_t> values(bytes.size() / 4);
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

QString readText(Connection& c, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return {};
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, window, property, XCB_ATOM_ANY, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // Text of any other 8-bit type is decoded as Latin-1, not only STRING.
    if (reply->type == c.atom("UTF8_STRING"))
        return QString::fromUtf8(data, length);
    return QString::fromLatin1(data, length);
}

} // namespace bastovin::x11

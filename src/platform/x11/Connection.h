#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <xcb/xcb.h>

namespace bastovin::x11 {

// Frees an xcb reply when it goes out of scope.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// One connection to the X server. xcb is thread-safe, but every long-lived thread (a stream's
// grabber, the window watch, the input monitor) opens its own so that their events never mix.
class Connection {
public:
    // Connects to $DISPLAY. Throws PlatformError with PlatformError::kCaptureDeclined and the text
    // "Window capture needs an X11 session." when there is no X display to talk to.
    Connection();
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return c_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    bool hasError() const { return xcb_connection_has_error(c_) != 0; }

    // Interned atom by name, cached; XCB_ATOM_NONE when the server refuses.
    xcb_atom_t atom(const std::string& name);

    // Asks for several atoms with one round trip; they are cached for atom().
    void prefetch(const std::vector<std::string>& names);

    // Whether an extension is present, by its xcb id.
    bool hasExtension(xcb_extension_t* extension) const;

    // Bits per pixel the server uses for images of this depth (0 when unknown).
    int bitsPerPixel(int depth) const;

    // Runs `setUp` (an extension's version handshake, say) until it succeeds once on this
    // connection; returns whether it has.
    bool ensure(const std::string& key, const std::function<bool()>& setUp);

private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    std::mutex atomsMutex_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
    std::mutex readyMutex_;
    std::unordered_set<std::string> ready_;
};

// Throws the "capture declined" PlatformError unless this session can capture windows: an X
// display with the Composite extension.
void requireCaptureSession(Connection& connection);

// The declined error, for the cases found outside a connection.
[[noreturn]] void throwCaptureUnavailable();

// Reads a property; an empty vector when absent. `type` XCB_ATOM_ANY accepts any type.
std::vector<std::uint8_t> readProperty(Connection& c, xcb_window_t window, xcb_atom_t property,
    xcb_atom_t type = XCB_ATOM_ANY, std::uint32_t maxLongs = 1u << 16);

std::vector<std::uint32_t> readCardinals(
    Connection& c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// A text property: UTF8_STRING as UTF-8, STRING as Latin-1.
QString readText(Connection& c, xcb_window_t window, xcb_atom_t property);

} // namespace bastovin::x11

#pragma once

#include "platform/x11/HotKeyGrabber.h"
#include "platform/x11/KeyRepeatFilter.h"
#include "platform/x11/ModifierMap.h"

#include <QSocketNotifier>
#include <map>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace bastovin::x11 {

class Connection;

// The hot keys on the X server: each combination is grabbed on the root window once for every
// state of CapsLock and NumLock, so the locks never stop a hot key. A combination that another
// program holds in any of these states counts as taken, and the states that were grabbed are
// given back. Events are read on the main thread from a connection of this object's own.
// A held key counts once. The keyboard extension's detectable auto-repeat stays off: a client
// of that extension no longer hears of keyboard map changes through the core MappingNotify.
class XcbHotKeyGrabber final : public HotKeyGrabber {
    Q_OBJECT
public:
    // Connects to $DISPLAY; without an X display nothing can be grabbed (available() is false).
    explicit XcbHotKeyGrabber(QObject* parent = nullptr);
    ~XcbHotKeyGrabber() override; // gives every combination back

    bool available() const { return connection_ != nullptr; }

    std::optional<GrabId> grab(const KeyCombination& combination) override;
    void ungrab(GrabId id) override;

private:
    struct Grab {
        KeyCombination combination;
        std::vector<xcb_keycode_t> keycodes; // empty while the keyboard has no such key
        std::uint16_t mask = 0;
        std::uint16_t numLock = 0;
    };
    struct SymbolsDeleter {
        void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
    };

    void readEvents();
    void handle(xcb_generic_event_t* event);
    void keyboardRemapped(xcb_mapping_notify_event_t* event);
    std::vector<xcb_keycode_t> keycodesFor(std::uint32_t keysym) const;
    std::vector<std::uint16_t> lockVariants(std::uint16_t mask, std::uint16_t numLock) const;
    bool grabAll(const std::vector<xcb_keycode_t>& keycodes, std::uint16_t mask, std::uint16_t numLock);
    void ungrabAll(const Grab& grab);
    // Events read while waiting for a reply do not wake the notifier.
    void readEventsLater();

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter> symbols_;
    std::unique_ptr<QSocketNotifier> notifier_;
    ModifierMasks masks_;
    std::map<GrabId, Grab> grabs_;
    GrabId nextId_ = 1;
    KeyRepeatFilter repeats_;
};

} // namespace bastovin::x11

#pragma once

#include "platform/x11/KeyModifier.h"

#include <QObject>
#include <cstdint>
#include <optional>

namespace bastovin::x11 {

// A key with the modifiers held with it, named by the key's symbol (XKB_KEY_r, say) so it
// does not depend on the keyboard's layout.
struct KeyCombination {
    std::uint32_t keysym = 0;
    unsigned modifiers = 0; // KeyModifier bits

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// Keeps key combinations for this program across the whole desktop, whichever window has the
// keyboard, and tells when one is pressed. The hot keys hold one of these between them.
class HotKeyGrabber : public QObject {
    Q_OBJECT
public:
    using GrabId = std::uint32_t;

    using QObject::QObject;

    // Takes the combination; no value when another program (or another grab of ours) holds it,
    // or when it cannot be taken at all. Ids are never reused.
    virtual std::optional<GrabId> grab(const KeyCombination& combination) = 0;
    // Gives a combination back; an unknown id is ignored.
    virtual void ungrab(GrabId id) = 0;

signals:
    // The combination of `id` went down. A key held down counts once. Always delivered queued,
    // after the key event itself has been handled.
    void pressed(bastovin::x11::HotKeyGrabber::GrabId id);
};

} // namespace bastovin::x11

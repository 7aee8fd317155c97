#pragma once

#include "model/RecordingChoices.h"
#include "platform/x11/HotKeyGrabber.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

namespace bastovin::shell {

// One system-wide shortcut of the program. It registers, unregisters and tells when its own
// combination is pressed; which combination it holds is its owner's choice. Every hot key of
// the program shares one grabber, which must outlive it.
class HotKeyService : public QObject {
    Q_OBJECT
public:
    // A stored key code and modifier mask (see HotKeyChoices.h).
    struct Key {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    HotKeyService(std::uint32_t id, x11::HotKeyGrabber* grabber, QObject* parent = nullptr);
    ~HotKeyService() override; // unregisters

    std::uint32_t id() const { return id_; }
    // The live combination; none when nothing is registered.
    const std::optional<Key>& registeredKey() const { return registeredKey_; }

    // True when the combination is live afterwards. Asking for the live combination again
    // touches nothing; any other request first gives up the live one, also when it then fails.
    bool registerKey(std::uint32_t keyCode, std::uint32_t modifiers);
    void unregister();

    // Registers the choice's combination: no value when it is live, else the text that tells
    // the user that another program holds it.
    std::optional<QString> registerChoice(HotKeyChoice choice);
    std::optional<QString> registerChoice(QuickHotKeyChoice choice);

signals:
    // The hot key was pressed: once per press, also while it is held, and always after the key
    // event itself was handled. Nothing happens for a press when no one listens.
    void activated();

private:
    void handleEvent(x11::HotKeyGrabber::GrabId id);

    std::uint32_t id_;
    QPointer<x11::HotKeyGrabber> grabber_;
    std::optional<x11::HotKeyGrabber::GrabId> hotKeyRef_;
    std::optional<Key> registeredKey_;
    QMetaObject::Connection handlerRef_;
};

} // namespace bastovin::shell

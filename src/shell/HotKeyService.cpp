/*
 * Holds at most one grab on a shared grabber and passes on its presses. A choice becomes a key
 * code and mask, then an X11 combination, then a grab whose id is kept in hotKeyRef_. That id and
 * registeredKey_ are set and cleared together.
 */
#include "shell/HotKeyService.h"

#include "shell/HotKeyChoices.h"

namespace bastovin::shell {

HotKeyService::HotKeyService(std::uint32_t id, x11::HotKeyGrabber* grabber, QObject* parent)
    : QObject(parent)
    , id_(id)
    , grabber_(grabber)
{
}

HotKeyService::~HotKeyService()
{
    unregister();
    disconnect(handlerRef_);
}

bool HotKeyService::registerKey(std::uint32_t keyCode, std::uint32_t modifiers)
{
    const Key key { keyCode, modifiers };
    if (hotKeyRef_ && registeredKey_ == key)
        return true;
    // The old grab goes first, so any failure below leaves nothing registered.
    unregister();
    if (!grabber_)
        return false;
    // Connected once, at the first registration, and kept through later changes of key; a second
    // connection would emit activated() twice for a press.
    if (!handlerRef_)
        handlerRef_ = connect(grabber_, &x11::HotKeyGrabber::pressed, this, &HotKeyService::handleEvent);
    const auto combination = keyCombinationFor(keyCode, modifiers);
    if (!combination)
        return false;
    const auto grabbed = grabber_->grab(*combination);
    if (!grabbed)
        return false;
    hotKeyRef_ = grabbed;
    registeredKey_ = key;
    return true;
}

void HotKeyService::unregister()
{
    // The QPointer turns null when the grabber is destroyed; then only the record here is cleared.
    if (hotKeyRef_ && grabber_)
        grabber_->ungrab(*hotKeyRef_);
    hotKeyRef_.reset();
    registeredKey_.reset();
}

std::optional<QString> HotKeyService::registerChoice(HotKeyChoice choice)
{
    const HotKeyCombination combination = combinationOf(choice);
    if (registerKey(combination.keyCode, combination.modifiers))
        return std::nullopt;
    return hotKeyProblem(choice);
}

std::optional<QString> HotKeyService::registerChoice(QuickHotKeyChoice choice)
{
    const HotKeyCombination combination = combinationOf(choice);
    if (registerKey(combination.keyCode, combination.modifiers))
        return std::nullopt;
    return hotKeyProblem(choice);
}

void HotKeyService::handleEvent(x11::HotKeyGrabber::GrabId id)
{
    // The grabber's signal reaches every service connected to it, so the id decides whose press it
    // was.
    if (hotKeyRef_ && *hotKeyRef_ == id)
        emit activated();
}

} // namespace bastovin::shell

/*
 * Grabs global key combinations on the X root window, over a connection of its own, and reports
 * them through the pressed signal. A combination is resolved to key codes and modifier bits,
 * grabbed in each lock-key variant and kept in grabs_; incoming key presses are matched against
 * that table, and a changed keyboard map updates its entries. A socket notifier drives the
 * reading, but xcb may also take events off the socket while it waits for an answer, so grab and
 * ungrab queue a read of their own. When setup fails, connection_ stays empty and grab declines.
 */
#include "platform/x11/XcbHotKeyGrabber.h"

#include "platform/PlatformError.h"
#include "platform/x11/Connection.h"
#include "platform/x11/ModifierMap.h"

#include <QLoggingCategory>
#include <algorithm>

namespace bastovin::x11 {

namespace {

Q_LOGGING_CATEGORY(lcHotKeys, "bastovin.x11.hotkeys")

// The modifier bits a key event carries: Shift, Lock, Control and Mod1 to Mod5.
constexpr std::uint16_t kModifierBits = 0xff;

// X error code of a grab that another client holds.
constexpr std::uint8_t kBadAccess = 10;

} // namespace

XcbHotKeyGrabber::XcbHotKeyGrabber(QObject* parent)
    : HotKeyGrabber(parent)
{
    try {
        connection_ = std::make_unique<Connection>();
    } catch (const PlatformError&) {
        qCWarning(lcHotKeys) << "no X display: global hot keys are unavailable";
        return;
    }
    xcb_connection_t* c = connection_->get();
    symbols_.reset(xcb_key_symbols_alloc(c));
    if (!symbols_) {
        // Dropping the connection lets one test of connection_ stand for both kinds of failed
        // setup.
        connection_.reset();
        return;
    }
    masks_ = readModifierMasks(c, symbols_.get());
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &XcbHotKeyGrabber::readEvents);
}

XcbHotKeyGrabber::~XcbHotKeyGrabber()
{
    // The descriptor belongs to the connection, so the notifier must stop watching it before the
    // connection closes.
    notifier_.reset();
    if (!connection_)
        return;
    for (const auto& [id, held] : grabs_)
        ungrabAll(held);
    xcb_flush(connection_->get());
}

std::optional<HotKeyGrabber::GrabId> XcbHotKeyGrabber::grab(const KeyCombination& combination)
{
    if (!connection_ || connection_->hasError())
        return std::nullopt;
    // X accepts a second identical grab from the same client, so two ids would share one grab and
    // releasing either would end both.
    for (const auto& [id, held] : grabs_)
        if (held.combination == combination)
            return std::nullopt;
    // The resolved codes and masks are stored with the grab, because releasing it later needs
    // exactly these values even if the keyboard map has changed.
    Grab held { combination, keycodesFor(combination.keysym), masks_.maskFor(combination.modifiers),
        masks_.numLock };
    if (held.keycodes.empty())
        return std::nullopt;
    const bool taken = grabAll(held.keycodes, held.mask, held.numLock);
    // Waiting for the grab answers may have moved key events into xcb's own queue, where the
    // notifier no longer sees them. This is needed after a refused grab too.
    readEventsLater();
    if (!taken)
        return std::nullopt;
    const GrabId id = nextId_++;
    grabs_.emplace(id, std::move(held));
    return id;
}

void XcbHotKeyGrabber::ungrab(GrabId id)
{
    const auto it = grabs_.find(id);
    if (it == grabs_.end())
        return;
    ungrabAll(it->second);
    grabs_.erase(it);
    xcb_flush(connection_->get());
    readEventsLater();
}

void XcbHotKeyGrabber::readEventsLater()
{
    // Queued, so that events are handled from the event loop and not inside the caller's grab or
    // ungrab.
    QMetaObject::invokeMethod(this, &XcbHotKeyGrabber::readEvents, Qt::QueuedConnection);
}

void XcbHotKeyGrabber::readEvents()
{
    if (!connection_)
        return;
    xcb_connection_t* c = connection_->get();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handle(event);
        std::free(event);
    }
    // A broken connection can leave its socket readable for good, which would fire the notifier
    // endlessly. Testing isEnabled also keeps the warning to a single one.
    if (connection_->hasError() && notifier_ && notifier_->isEnabled()) {
        qCWarning(lcHotKeys) << "the connection to the X server broke: global hot keys stop working";
        notifier_->setEnabled(false);
    }
}

void XcbHotKeyGrabber::handle(xcb_generic_event_t* event)
{
    // The top bit only marks events sent by another client with SendEvent. Type 0 is an error,
    // here from requests sent without a check, such as xcb_ungrab_key.
    switch (event->response_type & 0x7f) {
    case 0: {
        const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
        qCDebug(lcHotKeys) << "X error" << error->error_code << "for request" << error->major_code;
        break;
    }
    case XCB_KEY_PRESS: {
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (!repeats_.press(key->detail, key->time))
            break;
        // Caps Lock and Num Lock must not matter: Ctrl+Shift with both on and Num Lock at 0x10
        // arrives as 0x17 and becomes 0x05. Pointer button bits lie above 0xff and are cut as
        // well.
        const std::uint16_t state = key->state & kModifierBits & ~(XCB_MOD_MASK_LOCK | masks_.numLock);
        for (const auto& [id, held] : grabs_) {
            if (held.mask != state
                || std::find(held.keycodes.begin(), held.keycodes.end(), key->detail) == held.keycodes.end())
                continue;
            // Queued, so a receiver may call grab or ungrab without changing grabs_ under this
            // loop. The signal can therefore still arrive for an id that was released in the
            // meantime.
            QMetaObject::invokeMethod(
                this, [this, grabId = id] { emit pressed(grabId); }, Qt::QueuedConnection);
            break;
        }
        break;
    }
    case XCB_KEY_RELEASE: {
        const auto* key = reinterpret_cast<xcb_key_release_event_t*>(event);
        repeats_.release(key->detail, key->time);
        break;
    }
    case XCB_MAPPING_NOTIFY:
        keyboardRemapped(reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        break;
    default:
        break;
    }
}

// Another program changed the keyboard map: a combination may now sit on other key codes or
// other modifier bits. Only the grabs that moved are taken again.
void XcbHotKeyGrabber::keyboardRemapped(xcb_mapping_notify_event_t* event)
{
    if (event->request != XCB_MAPPING_KEYBOARD && event->request != XCB_MAPPING_MODIFIER)
        return;
    // The symbol table must be refreshed first, since the masks and the key codes below are both
    // looked up in it.
    xcb_refresh_keyboard_mapping(symbols_.get(), event);
    masks_ = readModifierMasks(connection_->get(), symbols_.get());
    repeats_.clear();
    for (auto& [id, held] : grabs_) {
        std::vector<xcb_keycode_t> keycodes = keycodesFor(held.combination.keysym);
        const std::uint16_t mask = masks_.maskFor(held.combination.modifiers);
        if (keycodes == held.keycodes && mask == held.mask && masks_.numLock == held.numLock)
            continue;
        // Must run while held still has the old codes and masks, as these name the grabs to
        // release.
        ungrabAll(held);
        // If the new grab fails, the entry stays with no key codes: its id remains valid, it
        // matches no key press, and a later map change can take it again.
        held.keycodes.clear();
        if (keycodes.empty() || !grabAll(keycodes, mask, masks_.numLock)) {
            qCWarning(lcHotKeys) << "after the keyboard map changed, a hot key could not be taken again";
            continue;
        }
        held.keycodes = std::move(keycodes);
        held.mask = mask;
        held.numLock = masks_.numLock;
    }
    xcb_flush(connection_->get());
}

std::vector<xcb_keycode_t> XcbHotKeyGrabber::keycodesFor(std::uint32_t keysym) const
{
    std::vector<xcb_keycode_t> out;
    Reply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols_.get(), keysym));
    if (!keycodes)
        return out;
    for (const xcb_keycode_t* k = keycodes.get(); *k != XCB_NO_SYMBOL; ++k)
        if (std::find(out.begin(), out.end(), *k) == out.end())
            out.push_back(*k);
    // Sorted, so that keyboardRemapped can compare old and new lists directly.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint16_t> XcbHotKeyGrabber::lockVariants(std::uint16_t mask, std::uint16_t numLock) const
{
    // X matches the modifiers of a grab exactly, so each lock state needs its own. Mask 0x04 with
    // Num Lock at 0x10 gives 0x04, 0x06, 0x14 and 0x16; without a Num Lock bit only the first two
    // remain.
    std::vector<std::uint16_t> variants { mask, std::uint16_t(mask | XCB_MOD_MASK_LOCK) };
    if (numLock) {
        variants.push_back(mask | numLock);
        variants.push_back(mask | numLock | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

bool XcbHotKeyGrabber::grabAll(
    const std::vector<xcb_keycode_t>& keycodes, std::uint16_t mask, std::uint16_t numLock)
{
    xcb_connection_t* c = connection_->get();
    struct Request {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Request> requests;
    // All grabs are sent before the first answer is awaited: two key codes with four variants make
    // eight requests in about one round trip.
    for (const xcb_keycode_t keycode : keycodes)
        for (const std::uint16_t modifiers : lockVariants(mask, numLock))
            requests.push_back({ keycode, modifiers,
                xcb_grab_key_checked(c, 1, connection_->root(), modifiers, keycode,
                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC) });
    // Every answer is read, so a refused variant never leaves the others held.
    bool all = true;
    // Points into requests, which must not grow from here on.
    std::vector<const Request*> held;
    for (const Request& request : requests) {
        Reply<xcb_generic_error_t> error(xcb_request_check(c, request.cookie));
        if (!error) {
            held.push_back(&request);
            continue;
        }
        all = false;
        // BadAccess is the expected refusal, so it is reported only through the return value.
        if (error->error_code != kBadAccess)
            qCWarning(lcHotKeys) << "the X server refused a hot key with error" << error->error_code;
    }
    if (all)
        return true;
    for (const Request* request : held)
        xcb_ungrab_key(c, request->keycode, connection_->root(), request->modifiers);
    xcb_flush(c);
    return false;
}

// Works from the stored Num Lock bit, not the current masks_, so that it names the same variants
// that were grabbed. It does not flush; the callers do.
void XcbHotKeyGrabber::ungrabAll(const Grab& held)
{
    xcb_connection_t* c = connection_->get();
    for (const xcb_keycode_t keycode : held.keycodes)
        for (const std::uint16_t modifiers : lockVariants(held.mask, held.numLock))
            xcb_ungrab_key(c, keycode, connection_->root(), modifiers);
}

} // namespace bastovin::x11

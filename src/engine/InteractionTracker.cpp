#include "engine/InteractionTracker.h"

#include "platform/HostClock.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Windows.h"

#include <QTextBoundaryFinder>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin {

namespace {

constexpr double kTypingPause = 1.5; // a longer pause starts a new text
constexpr double kBadgeSeconds = 1.8;
constexpr double kClickSeconds = 1.5;
constexpr int kMaxTypedLength = 26; // characters as the user sees them

// Keys shown by a symbol instead of what they type.
const char* keySymbol(std::uint32_t keysym)
{
    switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return "↩";
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
        return "⇥";
    case XKB_KEY_space:
        return "Space";
    case XKB_KEY_BackSpace:
        return "⌫";
    case XKB_KEY_Delete:
        return "⌦";
    case XKB_KEY_Escape:
        return "⎋";
    case XKB_KEY_Left:
        return "←";
    case XKB_KEY_Right:
        return "→";
    case XKB_KEY_Up:
        return "↑";
    case XKB_KEY_Down:
        return "↓";
    case XKB_KEY_Home:
        return "↖";
    case XKB_KEY_End:
        return "↘";
    case XKB_KEY_Prior:
        return "⇞";
    case XKB_KEY_Next:
        return "⇟";
    default:
        return nullptr;
    }
}

// Held modifiers as the desktop writes a shortcut: Ctrl, Alt, Shift, Super, in that order.
QString modifierPrefix(unsigned modifiers)
{
    QString prefix;
    if (modifiers & x11::kControl)
        prefix += QStringLiteral("Ctrl+");
    if (modifiers & x11::kAlt)
        prefix += QStringLiteral("Alt+");
    if (modifiers & x11::kShift)
        prefix += QStringLiteral("Shift+");
    if (modifiers & x11::kSuper)
        prefix += QStringLiteral("Super+");
    return prefix;
}

// The last `count` characters as the user sees them (an accented letter or an emoji is one).
QString lastCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::vector<qsizetype> starts;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        starts.push_back(at);
    // `starts` holds the end of every character; the cut lies after the (size - count)th.
    const qsizetype characters = static_cast<qsizetype>(starts.size());
    if (characters <= count)
        return text;
    return text.mid(starts[characters - count - 1]);
}

class XDesktop {
public:
    XDesktop()
    {
        try {
            connection_ = std::make_unique<x11::Connection>();
        } catch (...) {
        }
    }
    QPointF mouseLocation()
    {
        if (!connection_)
            return {};
        xcb_connection_t* c = connection_->get();
        x11::Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr));
        if (pointer)
            last_ = QPointF(pointer->root_x, pointer->root_y);
        return last_;
    }
    std::optional<qint64> frontmostPid()
    {
        if (!connection_)
            return std::nullopt;
        return x11::activeWindowPid(*connection_);
    }

private:
    std::unique_ptr<x11::Connection> connection_;
    QPointF last_;
};

} // namespace

std::shared_ptr<InteractionTracker> InteractionTracker::create()
{
    // One connection for the queries, shared by the writer queue's snapshots and the monitor's
    // handlers; xcb serialises them.
    auto x = std::make_shared<XDesktop>();
    auto mouseMutex = std::make_shared<std::mutex>();
    Desktop desktop;
    desktop.mouseLocation = [x, mouseMutex] {
        std::lock_guard lock(*mouseMutex); // guards the last known position
        return x->mouseLocation();
    };
    desktop.frontmostPid = [x] { return x->frontmostPid(); };
    desktop.now = [] { return hostclock::seconds(hostclock::nowNs()); };
    desktop.monitor
        = [](bool clicks, bool keys, x11::InputMonitor::Handlers handlers) -> std::shared_ptr<void> {
        return std::make_shared<x11::InputMonitor>(clicks, keys, std::move(handlers));
    };
    return create(std::move(desktop));
}

std::shared_ptr<InteractionTracker> InteractionTracker::create(Desktop desktop)
{
    return std::shared_ptr<InteractionTracker>(new InteractionTracker(std::move(desktop)));
}

InteractionTracker::InteractionTracker(Desktop desktop)
    : desktop_(std::move(desktop))
{
}

bool InteractionTracker::canListenToKeys()
{
    return x11::InputMonitor::available();
}

void InteractionTracker::start(
    const RectD& windowFrame, std::optional<qint32> targetPID, bool clicks, bool keys)
{
    {
        std::lock_guard lock(lock_);
        windowFrame_ = windowFrame;
        targetPID_ = targetPID;
        clicks_.clear();
        keyText_.clear();
    }
    if (!desktop_.monitor || (!clicks && !keys))
        return;
    std::weak_ptr<InteractionTracker> weak = weak_from_this();
    x11::InputMonitor::Handlers handlers;
    handlers.click = [weak](QPoint position) {
        if (auto self = weak.lock())
            self->recordClick(position);
    };
    handlers.key = [weak](const x11::KeyPress& key) {
        if (auto self = weak.lock())
            self->recordKey(key);
    };
    auto monitors = desktop_.monitor(clicks, keys, std::move(handlers));
    std::lock_guard lock(lock_);
    monitors_ = std::move(monitors);
}

void InteractionTracker::stop()
{
    std::shared_ptr<void> monitors;
    {
        std::lock_guard lock(lock_);
        monitors = std::move(monitors_);
    }
    monitors.reset(); // joins the monitor thread, outside the lock its handlers take
}

void InteractionTracker::setWindowFrame(const RectD& frame)
{
    std::lock_guard lock(lock_);
    windowFrame_ = frame;
}

void InteractionTracker::recordClick(QPointF point)
{
    const double now = desktop_.now();
    std::lock_guard lock(lock_);
    clicks_.push_back({ point, now });
}

void InteractionTracker::recordKey(const x11::KeyPress& key)
{
    std::optional<qint32> target;
    {
        std::lock_guard lock(lock_);
        target = targetPID_;
    }
    if (target) {
        const auto front = desktop_.frontmostPid ? desktop_.frontmostPid() : std::nullopt;
        if (!front || *front != *target)
            return;
    }

    const unsigned mods = key.modifiers;
    const bool shortcut = mods & (x11::kControl | x11::kAlt | x11::kSuper);
    const QString prefix = modifierPrefix(mods);
    const double now = desktop_.now();

    std::lock_guard lock(lock_);
    const double elapsed = now - keyTime_;
    const QString running = elapsed > kTypingPause ? QString() : keyText_;
    QString text;
    if (const char* symbol = keySymbol(key.keysym)) {
        const bool space = key.keysym == XKB_KEY_space;
        // A space continues the text being typed; with nothing typed before it there is nothing
        // to continue, and a badge holding a lone blank would show nothing, so it shows "Space".
        if (space && !shortcut && !running.isEmpty())
            text = lastCharacters(running + QLatin1Char(' '), kMaxTypedLength);
        else
            text = prefix + QString::fromUtf8(symbol);
    } else {
        if (key.text.isEmpty())
            return;
        // Typing shows what the key typed, at the level Shift or AltGr chose; upper- and
        // lower-casing it again would make ß "ss" and a final ς a σ.
        if (shortcut)
            text = prefix + key.text.toUpper();
        else
            text = lastCharacters(running + key.text, kMaxTypedLength);
    }
    keyText_ = text;
    keyTime_ = now;
}

InteractionTracker::Snapshot InteractionTracker::snapshot(double now)
{
    Snapshot snapshot;
    snapshot.cursor = desktop_.mouseLocation ? desktop_.mouseLocation() : QPointF();
    std::lock_guard lock(lock_);
    std::erase_if(clicks_, [now](const Click& click) { return now - click.time > kClickSeconds; });
    const double age = now - keyTime_;
    if (age >= 0 && age < kBadgeSeconds && !keyText_.isEmpty())
        snapshot.keyText = keyText_;
    snapshot.clicks = clicks_;
    snapshot.windowFrame = windowFrame_;
    return snapshot;
}

} // namespace bastovin

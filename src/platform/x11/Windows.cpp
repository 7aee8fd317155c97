/*
 * Answers questions about X11 windows over the caller's Connection: which application windows
 * exist, where they are, whether they are shown and which process owns them, plus the sizes of the
 * screens. What an EWMH window manager publishes in properties comes first, and plain X requests
 * step in where it says nothing. The functions that inspect windows in bulk send their requests
 * before reading the first reply, so a batch costs about one round trip instead of one per
 * question. No window state is kept between calls. Windows can vanish between two requests, so a
 * missing reply is an ordinary outcome and not an error.
 */
#include "platform/x11/Windows.h"

#include <algorithm>
#include <cstring>
#include <xcb/randr.h>
#include <xcb/res.h>

namespace bastovin::x11 {

namespace {

// The atom names this file looks up. The entry points that need many of them hand the whole list
// to prefetch before their first lookup, so a name used by new code belongs here too.
const std::vector<std::string> kAtoms = {
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "UTF8_STRING",
    "WM_STATE",
};

// Reads a property as 32-bit values. A missing reply, a missing property and one of another format
// all give an empty list, so callers need only one test.
std::vector<std::uint32_t> cardinals(const xcb_get_property_reply_t* reply)
{
    std::vector<std::uint32_t> values;
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32)
        return values;
    // The value length is in bytes: 12 bytes make 3 values.
    values.resize(xcb_get_property_value_length(reply) / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * 4);
    return values;
}

QString text(Connection& c, const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    int length = xcb_get_property_value_length(reply);
    // Some clients store the terminating NUL as part of the value. A 5-byte value of "abc" and two
    // NULs is cut to length 3.
    while (length > 0 && data[length - 1] == '\0')
        --length;
    // The property's own type picks the decoding, which is why callers request text with
    // XCB_ATOM_ANY. Anything not marked UTF8_STRING is read as Latin-1, the encoding of the
    // classic STRING type.
    if (reply->type == c.atom("UTF8_STRING"))
        return QString::fromUtf8(data, length);
    return QString::fromLatin1(data, length);
}

// WM_CLASS holds two NUL-terminated strings: instance, then class.
std::pair<QString, QString> wmClass(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    const char* end = data + length;
    // For "xterm", NUL, "XTerm", NUL (12 bytes) the split is at offset 5 and the class runs from 6
    // to 11. Without a NUL the split equals the end, the whole value is the instance and the class
    // stays empty.
    const char* split = std::find(data, end, '\0');
    QString instance = QString::fromLatin1(data, static_cast<int>(split - data));
    QString cls;
    if (split < end) {
        const char* second = split + 1;
        const char* secondEnd = std::find(second, end, '\0');
        cls = QString::fromLatin1(second, static_cast<int>(secondEnd - second));
    }
    return { instance, cls };
}

bool normalLayer(Connection& c, const std::vector<std::uint32_t>& types)
{
    static const char* const kNormal[] = { "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG" };
    static const char* const kOther[] = { "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
        "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU" };
    // The first type the window lists that we know decides; a window with none is ordinary.
    for (std::uint32_t type : types) {
        // Both tables are tried for one type before the next type is looked at, so the client's
        // order of preference wins: DOCK followed by NORMAL gives false although NORMAL is in the
        // list.
        for (const char* name : kNormal)
            if (type == c.atom(name))
                return true;
        for (const char* name : kOther)
            if (type == c.atom(name))
                return false;
    }
    return true;
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The window manager's check window, when an EWMH manager runs.
bool hasEwmhManager(Connection& c)
{
    const auto check = readCardinals(c, c.root(), c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty() || check[0] == 0)
        return false;
    // The root property can outlive a manager that crashed. Only a live check window carries the
    // same property pointing at itself, so a leftover id fails this second read and the caller
    // falls back to plain X.
    const auto self = readCardinals(c, check[0], c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    return !self.empty() && self[0] == check[0];
}

std::vector<xcb_window_t> managedWindows(Connection& c)
{
    // The stacking list runs from bottom to top. The fallback, _NET_CLIENT_LIST, is in order of
    // mapping, so with a manager that offers only that one the result says nothing about stacking.
    auto list = readCardinals(c, c.root(), c.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (list.empty())
        list = readCardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    return list;
}

std::vector<xcb_window_t> children(Connection& c, xcb_window_t window)
{
    std::vector<xcb_window_t> result;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), window), nullptr));
    if (!tree)
        return result;
    // The array lies inside the reply, so the ids are copied out before the reply goes.
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    result.assign(kids, kids + xcb_query_tree_children_length(tree.get()));
    return result;
}

// Without a window manager: top-level windows that look like application windows.
std::vector<xcb_window_t> unmanagedTopLevels(Connection& c)
{
    std::vector<xcb_window_t> result;
    const auto kids = children(c, c.root());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_property_cookie_t> names, classes;
    for (xcb_window_t w : kids) {
        attributes.push_back(xcb_get_window_attributes(c.get(), w));
        // One unit of data is enough, because only the reply's type is looked at: it is
        // XCB_ATOM_NONE when the window lacks the property.
        names.push_back(xcb_get_property(c.get(), 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1));
        classes.push_back(xcb_get_property(c.get(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_ANY, 0, 1));
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        // The three replies are collected before any test, since a reply nobody fetches would stay
        // queued in the connection.
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c.get(), attributes[i], nullptr));
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(c.get(), names[i], nullptr));
        Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(c.get(), classes[i], nullptr));
        // Override-redirect windows, such as menus and tooltips, bypass window management, and
        // input-only windows have no pixels. The map state is not tested, so unmapped windows stay
        // in the list.
        if (!a || a->override_redirect || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const bool named = (name && name->type != XCB_ATOM_NONE) || (cls && cls->type != XCB_ATOM_NONE);
        if (named)
            result.push_back(kids[i]);
    }
    return result;
}

// Asks the server which process is behind the client that created the window. Unlike _NET_WM_PID,
// this does not depend on the client having set a property. Gives 0 when there is no answer.
qint64 resourcePid(Connection& c, xcb_window_t window)
{
    if (!c.hasExtension(&xcb_res_id))
        return 0;
    xcb_res_client_id_spec_t spec { window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c.get(), xcb_res_query_client_ids(c.get(), 1, &spec), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
         xcb_res_client_id_value_next(&it)) {
        // The answer may hold other kinds of ids or an entry without a value, so both are checked
        // before the first value is read.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            && xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

} // namespace

std::vector<ClientWindow> listClientWindows(Connection& c)
{
    c.prefetch(kAtoms);
    const bool managed = hasEwmhManager(c);
    const std::vector<xcb_window_t> ids = managed ? managedWindows(c) : unmanagedTopLevels(c);

    // The outstanding requests of one window. They are sent for all windows in a first loop and
    // redeemed in the same order in a second.
    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_query_tree_cookie_t tree;
        xcb_get_property_cookie_t type, netName, name, pid, cls, gtkId, kdeFile, state;
    };
    // The length counts 4-byte units, so 1024 allows a title of up to 4096 bytes; anything longer
    // is cut there.
    auto property = [&](xcb_window_t w, const char* atom, xcb_atom_t type, std::uint32_t longs) {
        return xcb_get_property(c.get(), 0, w, c.atom(atom), type, 0, longs);
    };
    std::vector<Cookies> cookies;
    cookies.reserve(ids.size());
    for (xcb_window_t w : ids) {
        // The initialisers are positional and must follow the order of the fields in Cookies.
        // Eight of them have the same type, so swapping two would compile and silently mix up the
        // properties.
        cookies.push_back({
            xcb_get_window_attributes(c.get(), w),
            xcb_get_geometry(c.get(), w),
            xcb_translate_coordinates(c.get(), w, c.root(), 0, 0),
            xcb_query_tree(c.get(), w),
            property(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32),
            property(w, "_NET_WM_NAME", XCB_ATOM_ANY, 1024),
            xcb_get_property(c.get(), 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024),
            property(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, 1),
            xcb_get_property(c.get(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            property(w, "_GTK_APPLICATION_ID", XCB_ATOM_ANY, 256),
            property(w, "_KDE_NET_WM_DESKTOP_FILE", XCB_ATOM_ANY, 256),
            property(w, "_NET_WM_STATE", XCB_ATOM_ATOM, 64),
        });
    }

    std::vector<ClientWindow> windows;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Cookies& k = cookies[i];
        // Each reply is fetched before the check below can skip the window, so that none is left
        // behind in the connection. Attributes, geometry and origin are required; a missing tree
        // or property only leaves its field empty or at a fallback.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c.get(), k.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.get(), k.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c.get(), k.origin, nullptr));
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), k.tree, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c.get(), k.type, nullptr));
        Reply<xcb_get_property_reply_t> netName(xcb_get_property_reply(c.get(), k.netName, nullptr));
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(c.get(), k.name, nullptr));
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c.get(), k.pid, nullptr));
        Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(c.get(), k.cls, nullptr));
        Reply<xcb_get_property_reply_t> gtkId(xcb_get_property_reply(c.get(), k.gtkId, nullptr));
        Reply<xcb_get_property_reply_t> kdeFile(xcb_get_property_reply(c.get(), k.kdeFile, nullptr));
        Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c.get(), k.state, nullptr));
        if (!attributes || !geometry || !origin)
            continue; // destroyed while we asked

        ClientWindow w;
        w.id = ids[i];
        w.normalLayer = normalLayer(c, cardinals(type.get()));
        w.title = text(c, netName.get());
        if (w.title.isEmpty())
            w.title = text(c, name.get());
        const auto pids = cardinals(pid.get());
        w.pid = pids.empty() ? 0 : pids[0];
        std::tie(w.wmClassInstance, w.wmClassClass) = wmClass(cls.get());
        w.gtkApplicationId = text(c, gtkId.get());
        w.kdeDesktopFile = text(c, kdeFile.get());
        // The position comes from translating the window's own origin to the root, because the
        // geometry reply is relative to the parent. A client at 4,24 inside a borderless frame at
        // 100,50 reports 4,24 there but 104,74 here.
        w.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const auto states = cardinals(state.get());
        w.hidden = contains(states, c.atom("_NET_WM_STATE_HIDDEN"));
        w.fullScreen = contains(states, c.atom("_NET_WM_STATE_FULLSCREEN"));
        // Viewable means that the window and its ancestors are mapped; a window covered by others
        // still counts. The hidden state is tested as well, because a manager may keep a minimised
        // window mapped.
        w.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !w.hidden;
        // A direct child of the root is its own frame. 0 marks the others for the walk up the tree
        // below.
        w.frame = (tree && tree->parent == c.root()) ? w.id : 0;
        windows.push_back(std::move(w));
    }
    // These lookups wait for their answers one at a time, so they run only for the windows the
    // batch left open. A frame stays 0 when the walk finds no top-level window.
    for (ClientWindow& w : windows) {
        if (w.pid == 0)
            w.pid = resourcePid(c, w.id);
        if (w.frame == 0)
            w.frame = topLevelOf(c, w.id);
    }
    return windows;
}

std::optional<WindowState> lookupWindow(Connection& c, xcb_window_t window)
{
    c.prefetch(kAtoms);
    // The four requests go out together, before the first reply is awaited.
    auto attributesCookie = xcb_get_window_attributes(c.get(), window);
    auto geometryCookie = xcb_get_geometry(c.get(), window);
    auto originCookie = xcb_translate_coordinates(c.get(), window, c.root(), 0, 0);
    auto stateCookie = xcb_get_property(c.get(), 0, window, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c.get(), attributesCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.get(), geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c.get(), originCookie, nullptr));
    Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c.get(), stateCookie, nullptr));
    if (!attributes || !geometry || !origin)
        return std::nullopt;

    WindowState result;
    result.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    result.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE
        && !contains(cardinals(state.get()), c.atom("_NET_WM_STATE_HIDDEN"));
    // These extra round trips are made only while the window still looks shown. Without an EWMH
    // manager there is no list to consult and the map state alone decides.
    if (result.onScreen && hasEwmhManager(c)) {
        const auto managed = managedWindows(c);
        result.onScreen = contains(managed, window);
    }
    result.pid = windowPid(c, window);
    return result;
}

std::vector<QSize> screenSizes(Connection& c)
{
    std::vector<QSize> sizes;
    if (c.hasExtension(&xcb_randr_id)) {
        Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c.get(), xcb_randr_query_version(c.get(), 1, 5), nullptr));
        // GetMonitors exists from RandR 1.5 on, and the server may answer with a lower version
        // than was asked for: 1.4 is turned down here, 1.5 and 1.6 pass.
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            Reply<xcb_randr_get_monitors_reply_t> monitors(
                xcb_randr_get_monitors_reply(c.get(), xcb_randr_get_monitors(c.get(), c.root(), 1), nullptr));
            if (monitors) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                     xcb_randr_monitor_info_next(&it))
                    if (it.data->width > 0 && it.data->height > 0)
                        sizes.emplace_back(it.data->width, it.data->height);
            }
        }
    }
    // Also reached when the extension is absent or too old or a request failed, so the result is
    // never empty.
    if (sizes.empty())
        sizes.emplace_back(c.screen()->width_in_pixels, c.screen()->height_in_pixels);
    return sizes;
}

qint64 windowPid(Connection& c, xcb_window_t window)
{
    const auto pids = readCardinals(c, window, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // A stored 0 counts as no answer, just like a missing property.
    if (!pids.empty() && pids[0] != 0)
        return pids[0];
    return resourcePid(c, window);
}

xcb_window_t topLevelOf(Connection& c, xcb_window_t window)
{
    xcb_window_t current = window;
    // The tree can change during the walk, since each step is a separate request; the bound makes
    // sure that it ends.
    for (int depth = 0; depth < 64 && current != XCB_WINDOW_NONE; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), current), nullptr));
        if (!tree)
            return 0;
        // For a client inside frame F the first step moves on to F, whose parent is the root, and
        // F is returned. The root itself has no parent and gives 0.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return current == tree->root ? 0 : current;
        current = tree->parent;
    }
    return 0;
}

std::optional<qint64> activeWindowPid(Connection& c)
{
    c.prefetch(kAtoms);
    xcb_window_t window = 0;
    if (hasEwmhManager(c)) {
        const auto active = readCardinals(c, c.root(), c.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        if (!active.empty())
            window = active[0];
    }
    // Reached without an EWMH manager and also when the manager names no active window.
    if (window == 0) {
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
        // None, PointerRoot and the root window itself point to no particular application.
        if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT
            || focus->focus == c.root())
            return std::nullopt;
        // The focus often sits on an inner widget window, so the search starts again from its
        // top-level window.
        window = topLevelOf(c, focus->focus);
    }
    if (window == 0)
        return std::nullopt;
    if (qint64 pid = topLevelPid(c, window))
        return pid;
    return std::nullopt;
}

qint64 topLevelPid(Connection& c, xcb_window_t window)
{
    if (window == 0)
        return 0;
    // The application's window is the one the manager marked with WM_STATE: the top-level
    // itself without a reparenting manager, else somewhere inside the manager's frame.
    const xcb_atom_t wmState = c.atom("WM_STATE");
    std::vector<xcb_window_t> level { window };
    // Searches level by level, the given window first and then up to three levels below it, so the
    // marked window nearest the top wins.
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t w : level) {
            if (!readProperty(c, w, wmState, XCB_ATOM_ANY, 1).empty())
                return windowPid(c, w);
            const auto kids = children(c, w);
            next.insert(next.end(), kids.begin(), kids.end());
        }
        level = std::move(next);
    }
    // No marked window was found, so the top-level window's own process is the best answer left.
    return windowPid(c, window);
}

bool hasFullScreenState(Connection& c, xcb_window_t window)
{
    const auto states = readCardinals(c, window, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    // The property is a list of states, so full screen may stand beside others in any position.
    return contains(states, c.atom("_NET_WM_STATE_FULLSCREEN"));
}

} // namespace bastovin::x11

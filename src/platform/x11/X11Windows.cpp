#include "platform/x11/X11Windows.h"

#include "base/Text.h"
#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace tabrovo {
namespace {

// Window trees are shallow; a longer chain of parents means the tree changed under us.
constexpr int kMaxTreeDepth = 64;
// The ICCCM WM_STATE value of an iconified (minimised) window.
constexpr std::uint32_t kIconicState = 3;
// The focus the server reports when it follows the pointer.
constexpr xcb_window_t kPointerRootFocus = 1;
// What the common browsers put in WM_CLASS on X11, in lower case, with their families.
// Chromium's instance part varies with its profile and --app, so the class part is the one
// to match.
constexpr std::pair<std::string_view, BrowserFamily> kBrowserClasses[] = {
    {"chromium", BrowserFamily::Chromium},       {"google-chrome", BrowserFamily::Chromium},
    {"microsoft-edge", BrowserFamily::Chromium}, {"brave", BrowserFamily::Chromium},
    {"vivaldi", BrowserFamily::Chromium},        {"firefox", BrowserFamily::Firefox},
};

// This machine's name, as WM_CLIENT_MACHINE gives it.
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

// The window queries, on a connection the caller holds.
class WindowQueries {
public:
    explicit WindowQueries(X11Connection& connection) : x_(connection) {}

    std::vector<WindowHandle> TopLevelWindows() {
        if (WindowManagerRunning()) {
            // The list runs bottom to top.
            if (auto stacking =
                    x_.Values32(Root(), Ewmh()->_NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW)) {
                return {stacking->rbegin(), stacking->rend()};
            }
        }
        return MappedRootChildren();
    }

    std::string ClassName(WindowHandle window) {
        // WM_CLASS holds the instance and the class, each ended by a NUL.
        const std::string both = x_.Text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).value_or("");
        const std::size_t end = both.find('\0');
        const std::string instance = both.substr(0, end);
        if (end != std::string::npos) {
            std::string className = both.substr(end + 1);
            className = className.substr(0, className.find('\0'));
            if (!className.empty()) {
                return className;
            }
        }
        return instance;
    }

    // The running EWMH manager's name for itself; empty without one.
    std::string WindowManagerName() {
        if (!WindowManagerRunning()) {
            return {};
        }
        const auto check = x_.Values32(Root(), Ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        return Title(check->front());
    }

    std::string Title(WindowHandle window) {
        if (auto name = x_.Text(window, Ewmh()->_NET_WM_NAME, Ewmh()->UTF8_STRING);
            name && !name->empty()) {
            return *name;
        }
        return x_.Text(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).value_or("");
    }

    bool IsWindow(WindowHandle window) {
        return window != kNoWindow && Owned<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(
                                          c(), xcb_get_geometry(c(), window), nullptr)) != nullptr;
    }

    // Viewable means mapped with every ancestor mapped, so for a client inside a window
    // manager's frame it covers the frame too.
    bool IsVisible(WindowHandle window) {
        const auto attributes = Attributes(window);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool IsMinimised(WindowHandle window) {
        if (const auto states = x_.Values32(window, Ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM)) {
            if (std::ranges::find(*states, Ewmh()->_NET_WM_STATE_HIDDEN) != states->end()) {
                return true;
            }
        }
        const auto state = x_.Values32(window, x_.WmState(), x_.WmState());
        return state && !state->empty() && state->front() == kIconicState;
    }

    BrowserFamily Browser(WindowHandle window) {
        const std::string className = ToLowerAscii(ClassName(window));
        for (const auto& [name, family] : kBrowserClasses) {
            if (className.find(name) != std::string::npos) {
                return family;
            }
        }
        return BrowserFamily::None;
    }

    // Desktops announce their scale to X11 programs as Xft.dpi in the root window's resource
    // database (120 for 125 %, 144 for 150 %, 192 for 200 %), which browsers follow.
    int DesktopScalePercent() {
        const std::string resources =
            x_.Text(Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING).value_or("");
        return ScaleFromResources(resources);
    }

    bool IsDesktopFurniture(WindowHandle window) {
        const auto types = x_.Values32(window, Ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
        // The types are the client's in its order of preference; any furniture type counts.
        return types && std::ranges::any_of(*types, [&](std::uint32_t type) {
                   return type == Ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP ||
                          type == Ewmh()->_NET_WM_WINDOW_TYPE_DOCK;
               });
    }

    // Toolkits name the process and the machine of every top-level window they make. The
    // window's id cannot answer this: Qt makes a new native window when a window's flags
    // change (staying on top, say), so an id noted at start goes stale.
    bool IsOwnWindow(WindowHandle window) {
        const auto pid = x_.Values32(window, Ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL);
        if (!pid || pid->empty() || pid->front() != static_cast<std::uint32_t>(getpid())) {
            return false;
        }
        const auto machine = x_.Text(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
        return !machine || machine->empty() || *machine == HostName();
    }

    std::optional<Rect> OuterRect(WindowHandle window) {
        if (window == kNoWindow) {
            return std::nullopt;
        }
        const auto geometryCookie = xcb_get_geometry(c(), window);
        const auto originCookie = xcb_translate_coordinates(c(), window, Root(), 0, 0);
        const Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c(), geometryCookie, nullptr));
        const Owned<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c(), originCookie, nullptr));
        if (!geometry || !origin) {
            return std::nullopt;
        }
        // The origin is inside the window's own border; the outer rectangle includes it.
        const int border = geometry->border_width;
        Rect rect{origin->dst_x - border, origin->dst_y - border,
                  origin->dst_x + geometry->width + border,
                  origin->dst_y + geometry->height + border};
        const auto extents = x_.Values32(window, Ewmh()->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
        if (extents && extents->size() >= 4) {
            // Left, right, top, bottom.
            rect.left -= static_cast<int>((*extents)[0]);
            rect.right += static_cast<int>((*extents)[1]);
            rect.top -= static_cast<int>((*extents)[2]);
            rect.bottom += static_cast<int>((*extents)[3]);
        }
        return rect;
    }

    // Front-most child first, each child followed by its own descendants.
    std::vector<WindowHandle> Descendants(WindowHandle window) {
        std::vector<WindowHandle> result;
        if (window == kNoWindow) {
            return result;
        }
        std::vector<WindowHandle> pending = Children(window);
        while (!pending.empty()) {
            const WindowHandle next = pending.back();
            pending.pop_back();
            result.push_back(next);
            // Children come bottom to top, so the front-most one ends on top of the stack.
            const std::vector<WindowHandle> children = Children(next);
            pending.insert(pending.end(), children.begin(), children.end());
        }
        return result;
    }

    WindowHandle Parent(WindowHandle window) {
        const auto tree = Tree(window);
        if (!tree || tree->parent == XCB_NONE || tree->parent == Root()) {
            return kNoWindow;
        }
        // A window manager gives WM_STATE to the clients it manages; the parent of such a
        // client is the manager's frame, which the program must not see as a parent.
        if (x_.HasProperty(window, x_.WmState())) {
            return kNoWindow;
        }
        return tree->parent;
    }

    WindowHandle WindowFromPoint(Point point) {
        for (const WindowHandle window : TopLevelWindows()) {
            if (!IsVisible(window) || IsMinimised(window)) {
                continue;
            }
            const auto rect = OuterRect(window);
            if (rect && rect->Contains(point)) {
                return window;
            }
        }
        return kNoWindow;
    }

    WindowHandle ForegroundWindow() {
        if (WindowManagerRunning()) {
            if (const auto active =
                    x_.Values32(Root(), Ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
                active && !active->empty()) {
                return active->front();
            }
        }
        const Owned<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
        if (!focus || focus->focus == XCB_NONE || focus->focus == kPointerRootFocus ||
            focus->focus == Root()) {
            return kNoWindow;
        }
        return TopLevelAncestor(focus->focus);
    }

    void BringToTop(WindowHandle window) {
        if (window == Root() || !IsWindow(window)) {
            return;
        }
        if (WindowManagerRunning()) {
            // Source indication 2 (a pager or similar tool) asks the manager to honour the
            // request instead of treating it as a focus-stealing attempt.
            xcb_ewmh_request_change_active_window(Ewmh(), x_.ScreenNumber(), window,
                                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, ForegroundWindow());
            xcb_ewmh_request_restack_window(Ewmh(), x_.ScreenNumber(), window, XCB_NONE,
                                            XCB_STACK_MODE_ABOVE);
        } else {
            // Both requests are checked so that their errors do not wait in the queue. The
            // window may have gone meanwhile, and focusing fails with BadMatch for a window
            // that is not viewable; there is nothing else to do in either case.
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            x_.RequestError(xcb_configure_window_checked(c(), RootChildAncestor(window),
                                                         XCB_CONFIG_WINDOW_STACK_MODE, &above));
            x_.RequestError(xcb_set_input_focus_checked(c(), XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                                        XCB_CURRENT_TIME));
        }
        xcb_flush(c());
    }

private:
    xcb_connection_t* c() const { return x_.Get(); }
    xcb_window_t Root() const { return x_.Root(); }
    xcb_ewmh_connection_t* Ewmh() { return x_.Ewmh(); }

    Owned<xcb_query_tree_reply_t> Tree(xcb_window_t window) {
        if (window == XCB_NONE) {
            return nullptr;
        }
        return Owned<xcb_query_tree_reply_t>(
            xcb_query_tree_reply(c(), xcb_query_tree(c(), window), nullptr));
    }

    // The window's children, bottom of the stack first.
    std::vector<WindowHandle> Children(xcb_window_t window) {
        const auto tree = Tree(window);
        if (!tree) {
            return {};
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }

    Owned<xcb_get_window_attributes_reply_t> Attributes(xcb_window_t window) {
        if (window == XCB_NONE) {
            return nullptr;
        }
        return Owned<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(c(), xcb_get_window_attributes(c(), window), nullptr));
    }

    // An EWMH manager names a child window that names itself back; a stale property left by
    // a manager that has gone does not pass.
    bool WindowManagerRunning() {
        const auto check = x_.Values32(Root(), Ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        if (!check || check->empty() || check->front() == XCB_NONE) {
            return false;
        }
        const auto self =
            x_.Values32(check->front(), Ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        return self && !self->empty() && self->front() == check->front();
    }

    // Without an EWMH manager: the root's mapped children, front-most first. A child that has
    // neither class nor name may be a frame of a manager that keeps no client list; its client
    // (the window with WM_STATE) stands for it then.
    std::vector<WindowHandle> MappedRootChildren() {
        const std::vector<WindowHandle> children = Children(Root());
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        cookies.reserve(children.size());
        for (const WindowHandle child : children) {
            cookies.push_back(xcb_get_window_attributes(c(), child));
        }
        std::vector<WindowHandle> mapped;
        for (const auto cookie : cookies) {
            const Owned<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c(), cookie, nullptr));
            mapped.push_back(attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED);
        }
        std::vector<WindowHandle> windows;
        for (std::size_t i = children.size(); i-- > 0;) {
            if (mapped[i]) {
                windows.push_back(ClientOf(children[i]));
            }
        }
        return windows;
    }

    WindowHandle ClientOf(WindowHandle child) {
        if (x_.HasProperty(child, XCB_ATOM_WM_CLASS) || x_.HasProperty(child, XCB_ATOM_WM_NAME) ||
            x_.HasProperty(child, Ewmh()->_NET_WM_NAME)) {
            return child;
        }
        const std::vector<WindowHandle> inner = Children(child);
        for (auto window = inner.rbegin(); window != inner.rend(); ++window) {
            if (x_.HasProperty(*window, x_.WmState())) {
                return *window;
            }
        }
        return child;
    }

    // The managed client (a window with WM_STATE) or root child that holds the window.
    WindowHandle TopLevelAncestor(WindowHandle window) {
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            if (x_.HasProperty(window, x_.WmState())) {
                return window;
            }
            const auto tree = Tree(window);
            if (!tree) {
                return kNoWindow;
            }
            if (tree->parent == Root() || tree->parent == XCB_NONE) {
                return window;
            }
            window = tree->parent;
        }
        return kNoWindow;
    }

    // The child of the root that holds the window: what stacking order applies to.
    WindowHandle RootChildAncestor(WindowHandle window) {
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            const auto tree = Tree(window);
            if (!tree || tree->parent == Root() || tree->parent == XCB_NONE) {
                return window;
            }
            window = tree->parent;
        }
        return window;
    }

    X11Connection& x_;
};

// Runs one query while holding the connection.
template <typename Query>
auto Locked(X11Connection& connection, Query query) {
    return connection.Locked([&] {
        WindowQueries queries(connection);
        return query(queries);
    });
}

} // namespace

X11Windows::X11Windows(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

std::vector<WindowHandle> X11Windows::TopLevelWindows() const {
    return Locked(*connection_, [](WindowQueries& q) { return q.TopLevelWindows(); });
}

std::string X11Windows::ClassName(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.ClassName(window); });
}

std::string X11Windows::Title(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.Title(window); });
}

bool X11Windows::IsWindow(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.IsWindow(window); });
}

bool X11Windows::IsVisible(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.IsVisible(window); });
}

bool X11Windows::IsMinimised(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.IsMinimised(window); });
}

BrowserFamily X11Windows::Browser(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.Browser(window); });
}

bool X11Windows::IsOwnWindow(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.IsOwnWindow(window); });
}

int X11Windows::DesktopScalePercent() const {
    return Locked(*connection_, [](WindowQueries& q) { return q.DesktopScalePercent(); });
}

bool X11Windows::IsDesktopFurniture(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.IsDesktopFurniture(window); });
}

std::optional<Rect> X11Windows::OuterRect(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.OuterRect(window); });
}

std::vector<WindowHandle> X11Windows::Descendants(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.Descendants(window); });
}

WindowHandle X11Windows::Parent(WindowHandle window) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.Parent(window); });
}

WindowHandle X11Windows::WindowFromPoint(Point screenPoint) const {
    return Locked(*connection_, [&](WindowQueries& q) { return q.WindowFromPoint(screenPoint); });
}

WindowHandle X11Windows::ForegroundWindow() const {
    return Locked(*connection_, [](WindowQueries& q) { return q.ForegroundWindow(); });
}

void X11Windows::BringToTop(WindowHandle window) {
    Locked(*connection_, [&](WindowQueries& q) { q.BringToTop(window); });
}

int ScaleFromResources(std::string_view resources) {
    constexpr std::string_view kName = "Xft.dpi:";
    std::size_t at = 0;
    while (at < resources.size()) {
        const std::size_t end = std::min(resources.find('\n', at), resources.size());
        std::string_view line = resources.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, kName.size()) != kName) {
            continue;
        }
        line.remove_prefix(kName.size());
        const std::string value(line);
        char* rest = nullptr;
        const double dpi = std::strtod(value.c_str(), &rest);
        // A dpi outside what any screen has is a typing error, not a scale.
        if (rest == value.c_str() || !(dpi >= 48 && dpi <= 960)) {
            return 100;
        }
        return static_cast<int>(std::lround(dpi * 100 / 96));
    }
    return 100;
}

std::string X11Windows::WindowManagerName() const {
    return Locked(*connection_, [](WindowQueries& q) { return q.WindowManagerName(); });
}

WindowHandle X11Windows::DesktopWindow() const {
    return connection_->Root();
}

} // namespace tabrovo

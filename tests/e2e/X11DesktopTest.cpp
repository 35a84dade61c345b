#include "platform/x11/X11Desktop.h"

#include "XSession.h"
#include "base/Log.h"
#include "image/Bitmap.h"

#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::WindowManager;
using test::XSession;
using test::XSessionOptions;

// Openbox and the server work asynchronously; every expectation about them is polled.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Owned<T> Own(T* memory) {
    return Owned<T>(memory, &std::free);
}

// An 8-bit level from an X colour's 16-bit one.
int Level(std::uint16_t value) {
    return (value * 255 + 32767) / 65535;
}

std::string Hex(ColorRef colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
}

// Where the picture first differs from `expected`; empty when it does not.
std::string Difference(const std::optional<Bitmap>& actual, const Bitmap& expected) {
    if (!actual) {
        return "no picture";
    }
    if (actual->GetSize() != expected.GetSize()) {
        return "size " + std::to_string(actual->Width()) + "x" + std::to_string(actual->Height());
    }
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            const ColorRef got = actual->GetPixel(x, y);
            const ColorRef want = expected.GetPixel(x, y);
            if (got != want) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is BGR " +
                       Hex(got) + " instead of " + Hex(want);
            }
        }
    }
    return {};
}

// The log lines written while it lives, as "level: message".
class LogRecorder : public LogSink {
public:
    LogRecorder() : scope_(*this) {}

    void Write(LogLevel level, std::string_view message) override {
        lines_.push_back(std::string(LevelName(level)) + ": " + std::string(message));
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    ScopedLogSink scope_;
};

struct WindowOptions {
    Rect rect{100, 100, 400, 300};
    // The background pixel value, which the server paints the window with.
    std::uint32_t pixel = 0;
    // Instance and class, each ended by a NUL.
    std::optional<std::string> wmClass = std::nullopt;
    std::optional<std::string> netName = std::nullopt;
    std::optional<std::string> wmName = std::nullopt;
    bool map = true;
    bool overrideRedirect = false;
    // The root when none.
    xcb_window_t parent = XCB_NONE;
    std::uint32_t eventMask = 0;
};

// The test's own client of the display: it makes the windows, and checks the server's state
// without going through the code under test. Its windows go away with its connection.
class TestClient {
public:
    explicit TestClient(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (!xcb_connection_has_error(connection_)) {
            screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
            keySymbols_ = xcb_key_symbols_alloc(connection_);
        }
    }
    ~TestClient() {
        if (keySymbols_ != nullptr) {
            xcb_key_symbols_free(keySymbols_);
        }
        xcb_disconnect(connection_);
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool IsConnected() const { return screen_ != nullptr && keySymbols_ != nullptr; }
    // The children of the root this client made.
    const std::vector<xcb_window_t>& TopLevel() const { return topLevel_; }
    xcb_window_t Root() const { return screen_->root; }
    xcb_connection_t* Connection() const { return connection_; }

    xcb_atom_t Atom(const std::string& name) {
        const auto reply = Own(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_window_t CreateWindow(const WindowOptions& options) {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t values[] = {options.pixel, options.overrideRedirect ? 1u : 0u,
                                        options.eventMask};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window,
                          options.parent == XCB_NONE ? Root() : options.parent,
                          static_cast<std::int16_t>(options.rect.left),
                          static_cast<std::int16_t>(options.rect.top),
                          static_cast<std::uint16_t>(options.rect.Width()),
                          static_cast<std::uint16_t>(options.rect.Height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // Openbox places a window where it likes unless the program asks for a position.
        xcb_size_hints_t hints{};
        xcb_icccm_size_hints_set_position(&hints, 1, options.rect.left, options.rect.top);
        xcb_icccm_size_hints_set_size(&hints, 1, options.rect.Width(), options.rect.Height());
        xcb_icccm_set_wm_normal_hints(connection_, window, &hints);
        if (options.wmClass) {
            SetText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, *options.wmClass);
        }
        if (options.netName) {
            SetText(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), *options.netName);
        }
        if (options.wmName) {
            SetText(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, *options.wmName);
        }
        if (options.map) {
            xcb_map_window(connection_, window);
        }
        if (options.parent == XCB_NONE) {
            topLevel_.push_back(window);
        }
        Sync();
        return window;
    }

    void SetText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const std::string& bytes) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }

    void SetValues(xcb_window_t window, const std::string& property, xcb_atom_t type,
                   const std::vector<std::uint32_t>& values) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(property), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        Sync();
    }

    void Destroy(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        Sync();
    }

    // A round trip: the server has handled every request sent before.
    void Sync() {
        Own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    bool HasProperty(xcb_window_t window, const std::string& property) {
        const auto reply =
            Own(xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, window, Atom(property),
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                                       nullptr));
        return reply && reply->type != XCB_NONE;
    }

    // The child of the root that holds the window: the frame of a managed window.
    xcb_window_t RootChildOf(xcb_window_t window) {
        while (true) {
            const auto tree = Own(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
            if (!tree || tree->parent == Root() || tree->parent == XCB_NONE) {
                return window;
            }
            window = tree->parent;
        }
    }

    // A child of the root with its border, in screen coordinates.
    Rect RootChildGeometry(xcb_window_t window) {
        const auto geometry = Own(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        if (!geometry) {
            return {};
        }
        const int border = 2 * geometry->border_width;
        return {geometry->x, geometry->y, geometry->x + geometry->width + border,
                geometry->y + geometry->height + border};
    }

    // The window's inside in screen coordinates.
    Rect ClientRect(xcb_window_t window) {
        const auto geometry = Own(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        const auto origin = Own(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, Root(), 0, 0), nullptr));
        if (!geometry || !origin) {
            return {};
        }
        return {origin->dst_x, origin->dst_y, origin->dst_x + geometry->width,
                origin->dst_y + geometry->height};
    }

    std::uint16_t PointerMask() {
        const auto pointer = Own(
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, Root()), nullptr));
        return pointer ? pointer->mask : 0;
    }

    std::optional<Point> PointerPosition() {
        const auto pointer = Own(
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, Root()), nullptr));
        if (!pointer) {
            return std::nullopt;
        }
        return Point{pointer->root_x, pointer->root_y};
    }

    std::vector<std::uint8_t> PointerMapping() {
        const auto reply = Own(xcb_get_pointer_mapping_reply(
            connection_, xcb_get_pointer_mapping(connection_), nullptr));
        if (!reply) {
            return {};
        }
        const std::uint8_t* map = xcb_get_pointer_mapping_map(reply.get());
        return {map, map + xcb_get_pointer_mapping_map_length(reply.get())};
    }

    bool SetPointerMapping(const std::vector<std::uint8_t>& mapping) {
        const auto reply = Own(xcb_set_pointer_mapping_reply(
            connection_,
            xcb_set_pointer_mapping(connection_, static_cast<std::uint8_t>(mapping.size()),
                                    mapping.data()),
            nullptr));
        return reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
    }

    xcb_window_t InputFocus() {
        const auto reply =
            Own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    // Asks the window manager to iconify the window, as the ICCCM has clients do it.
    void RequestIconic(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("WM_CHANGE_STATE");
        message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
        xcb_send_event(connection_, 0, Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        Sync();
    }

    struct Colour {
        std::uint32_t pixel;
        // The colour the server actually shows for the pixel.
        ColorRef shown;
    };

    std::optional<Colour> AllocateColour(int red, int green, int blue) {
        const auto reply =
            Own(xcb_alloc_color_reply(connection_,
                                      xcb_alloc_color(connection_, screen_->default_colormap,
                                                      static_cast<std::uint16_t>(red * 257),
                                                      static_cast<std::uint16_t>(green * 257),
                                                      static_cast<std::uint16_t>(blue * 257)),
                                      nullptr));
        if (!reply) {
            return std::nullopt;
        }
        return Colour{reply->pixel,
                      MakeColorRef(Level(reply->red), Level(reply->green), Level(reply->blue))};
    }

    // The key code the client's own key table gives the symbol, 0 when none.
    xcb_keycode_t KeyCodeOf(xcb_keysym_t keysym) {
        const auto codes = Own(xcb_key_symbols_get_keycode(keySymbols_, keysym));
        return codes ? codes.get()[0] : 0;
    }

    // The symbols of one key in the core keyboard mapping.
    std::vector<xcb_keysym_t> KeySymbols(xcb_keycode_t code) {
        const auto reply = Own(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, code, 1), nullptr));
        if (!reply) {
            return {};
        }
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        return {symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply.get())};
    }

    void SetKeySymbols(xcb_keycode_t code, const std::vector<xcb_keysym_t>& symbols) {
        xcb_change_keyboard_mapping(connection_, 1, code, static_cast<std::uint8_t>(symbols.size()),
                                    symbols.data());
        Sync();
    }

    // A key code that no symbol is on; 0 when every one has some.
    xcb_keycode_t UnusedKeyCode() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        for (int code = setup->max_keycode; code >= setup->min_keycode; --code) {
            const auto symbols = KeySymbols(static_cast<xcb_keycode_t>(code));
            if (std::ranges::all_of(symbols, [](xcb_keysym_t s) { return s == XCB_NO_SYMBOL; })) {
                return static_cast<xcb_keycode_t>(code);
            }
        }
        return 0;
    }

    // Whether a press of the key code has arrived since the last look; the other events go.
    bool TookKeyPress(xcb_keycode_t code) {
        bool took = false;
        while (const auto event = Own(xcb_poll_for_event(connection_))) {
            took = took ||
                   ((event->response_type & 0x7F) == XCB_KEY_PRESS &&
                    reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail == code);
        }
        return took;
    }

    // Whether a key press of `keysym` with Control held reaches this client in time.
    bool ReceivesControlKey(xcb_keysym_t keysym) {
        return Eventually([&] {
            while (const auto event = Own(xcb_poll_for_event(connection_))) {
                if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
                    continue;
                }
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                if (xcb_key_symbols_get_keysym(keySymbols_, press->detail, 0) == keysym &&
                    (press->state & XCB_MOD_MASK_CONTROL) != 0) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    xcb_connection_t* connection_;
    const xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    std::vector<xcb_window_t> topLevel_;
};

// One X session for every test of a suite; each test has its own desktop connection and its
// own windows.
template <WindowManager kManager>
class SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = std::make_unique<XSession>(XSessionOptions{1280, 800, 24, kManager});
    }
    static void TearDownTestSuite() { session_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(session_->IsReady()) << session_->Error();
        desktop_ = X11Desktop::Open(session_->DisplayName().c_str());
        ASSERT_TRUE(desktop_);
        client_ = std::make_unique<TestClient>(session_->DisplayName());
        ASSERT_TRUE(client_->IsConnected());
        originalMapping_ = client_->PointerMapping();
    }

    // A failed test may have left a button or key down or the buttons swapped.
    void TearDown() override {
        if (desktop_ && client_) {
            for (const PhysicalButton button :
                 {PhysicalButton::Left, PhysicalButton::Middle, PhysicalButton::Right}) {
                desktop_->Button(button, Press::Up);
            }
            desktop_->KeyEvent(Key::Digit0, Press::Up);
            desktop_->KeyEvent(Key::Control, Press::Up);
            EXPECT_TRUE(Eventually([&] { return client_->SetPointerMapping(originalMapping_); }));
        }
        if (client_) {
            const std::vector<xcb_window_t> windows = client_->TopLevel();
            client_.reset();
            // The next test's client gets the same window ids. Openbox unmanages a destroyed
            // window asynchronously and would move and reparent a new window with the old id,
            // so the next test waits until the old ones are gone from its list.
            EXPECT_TRUE(!desktop_ || Eventually([&] {
                const std::vector<WindowHandle> listed = desktop_->TopLevelWindows();
                return std::ranges::none_of(windows, [&](xcb_window_t window) {
                    return std::ranges::find(listed, window) != listed.end();
                });
            }));
        }
        desktop_.reset();
    }

    // Creates a window and waits until it shows; under a window manager also until the
    // manager lists it and has framed it.
    xcb_window_t CreateShownWindow(const WindowOptions& options) {
        const xcb_window_t window = client_->CreateWindow(options);
        const bool managed = kManager != WindowManager::None && !options.overrideRedirect;
        EXPECT_TRUE(Eventually([&] {
            return desktop_->IsVisible(window) &&
                   (!managed || (client_->HasProperty(window, "_NET_FRAME_EXTENTS") &&
                                 !Listed({window}).empty()));
        })) << "window " + std::to_string(window) + " did not show";
        return window;
    }

    // The top-level list, narrowed to the given windows, in its order.
    std::vector<WindowHandle> Listed(std::initializer_list<WindowHandle> windows) const {
        std::vector<WindowHandle> listed;
        for (const WindowHandle window : desktop_->TopLevelWindows()) {
            if (std::find(windows.begin(), windows.end(), window) != windows.end()) {
                listed.push_back(window);
            }
        }
        return listed;
    }

    static inline std::unique_ptr<XSession> session_;
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<TestClient> client_;
    std::vector<std::uint8_t> originalMapping_;
};

using OpenboxDesktopTest = SessionTest<WindowManager::Openbox>;
using BareDesktopTest = SessionTest<WindowManager::None>;

TEST_F(OpenboxDesktopTest, ListsWindowsFrontMostFirstAndRaisesOnRequest) {
    const xcb_window_t first = CreateShownWindow({.rect = {100, 100, 400, 300}});
    const xcb_window_t second = CreateShownWindow({.rect = {150, 150, 450, 350}});
    const xcb_window_t third = CreateShownWindow({.rect = {200, 200, 500, 400}});
    // The window manager stacks new windows as it gets to them.
    EXPECT_TRUE(Eventually([&] {
        return Listed({first, second, third}) == std::vector<WindowHandle>{third, second, first};
    }));

    desktop_->BringToTop(first);
    EXPECT_TRUE(Eventually([&] {
        return Listed({first, second, third}) == std::vector<WindowHandle>{first, third, second} &&
               desktop_->ForegroundWindow() == first;
    })) << "foreground "
        << desktop_->ForegroundWindow();
}

TEST_F(OpenboxDesktopTest, NamesTheWindowManagerOnlyWhenOneRuns) {
    EXPECT_EQ(desktop_->WindowManagerName(), "Openbox");
}

TEST_F(BareDesktopTest, NamesNoWindowManager) {
    EXPECT_EQ(desktop_->WindowManagerName(), "");
}

TEST_F(OpenboxDesktopTest, ReadsClassAndTitleAsTheyAreStored) {
    struct Case {
        const char* what;
        std::optional<std::string> wmClass;
        std::optional<std::string> netName;
        std::optional<std::string> wmName;
        std::string className;
        std::string title;
    };
    const Case cases[] = {
        {"class and a UTF-8 title", "tabrovo\0Tabrovo\0"s, "Caf\xC3\xA9 \xE2\x99\xA0", "Cafe",
         "Tabrovo", "Caf\xC3\xA9 \xE2\x99\xA0"},
        {"instance only and a Latin-1 legacy title", "lonely\0\0"s, std::nullopt, "L\xE9gende",
         "lonely", "L\xE9gende"},
        {"invalid UTF-8 kept byte for byte", "x\0Bytes\0"s, "\xFF\xFE ok \xC3", std::nullopt,
         "Bytes", "\xFF\xFE ok \xC3"},
        {"neither class nor name", std::nullopt, std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = client_->CreateWindow(
            {.wmClass = c.wmClass, .netName = c.netName, .wmName = c.wmName, .map = false});
        EXPECT_EQ(desktop_->ClassName(window), c.className);
        EXPECT_EQ(desktop_->Title(window), c.title);
    }
}

TEST_F(OpenboxDesktopTest, DesktopAndDockWindowsAreFurniture) {
    struct Case {
        std::vector<const char*> types;
        bool furniture;
    };
    const Case cases[] = {
        {{}, false},
        {{"_NET_WM_WINDOW_TYPE_DIALOG"}, false},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, false},
        {{"_NET_WM_WINDOW_TYPE_DOCK"}, true},
        {{"_NET_WM_WINDOW_TYPE_DESKTOP"}, true},
        {{"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_NORMAL"}, true},
        {{"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP"}, true},
    };
    for (const Case& c : cases) {
        std::string what = "types:";
        for (const char* type : c.types) {
            what += std::string(" ") + type;
        }
        SCOPED_TRACE(what);
        const xcb_window_t window = client_->CreateWindow({.map = false});
        if (!c.types.empty()) {
            std::vector<std::uint32_t> atoms;
            for (const char* type : c.types) {
                atoms.push_back(client_->Atom(type));
            }
            client_->SetValues(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, atoms);
        }
        EXPECT_EQ(desktop_->IsDesktopFurniture(window), c.furniture);
    }
}

TEST_F(OpenboxDesktopTest, KnowsBrowsersAndTheirFamiliesByTheirWindowClass) {
    using enum BrowserFamily;
    struct Case {
        std::optional<std::string> wmClass;
        BrowserFamily family;
    };
    const Case cases[] = {
        {"Navigator\0firefox\0"s, Firefox},
        {"chromium\0Chromium\0"s, Chromium},
        {"google-chrome\0Google-chrome\0"s, Chromium},
        {"microsoft-edge\0Microsoft-edge\0"s, Chromium},
        {"brave-browser\0Brave-browser\0"s, Chromium},
        {"vivaldi-stable\0Vivaldi-stable\0"s, Chromium},
        // Chromium's instance part varies with --app and the profile; its class counts.
        {"127.0.0.1__table\0Chromium\0"s, Chromium},
        // Without a class part the instance stands for it.
        {"firefox\0\0"s, Firefox},
        // The class part wins over a browser's name in the instance part.
        {"firefox\0Thunderbird\0"s, None},
        {"xterm\0XTerm\0"s, None},
        {std::nullopt, None},
    };
    for (const Case& c : cases) {
        std::string what = c.wmClass.value_or("no WM_CLASS");
        std::ranges::replace(what, '\0', '|');
        SCOPED_TRACE(what);
        const xcb_window_t window = client_->CreateWindow({.wmClass = c.wmClass, .map = false});
        EXPECT_EQ(desktop_->Browser(window), c.family);
        EXPECT_EQ(desktop_->IsBrowserWindow(window), c.family != None);
    }
}

TEST_F(OpenboxDesktopTest, OwnWindowsAreThoseOfThisProcessOnThisMachine) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const auto self = static_cast<std::uint32_t>(getpid());
    struct Case {
        const char* what;
        std::optional<std::uint32_t> pid;
        std::optional<std::string> machine;
        bool own;
    };
    const Case cases[] = {
        {"this process on this machine", self, std::string(host), true},
        {"this process, no machine named", self, std::nullopt, true},
        {"this process's number on another machine", self, "elsewhere.example"s, false},
        {"another process", self + 1, std::string(host), false},
        {"no process named", std::nullopt, std::string(host), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = client_->CreateWindow({.map = false});
        if (c.pid) {
            client_->SetValues(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, {*c.pid});
        }
        if (c.machine) {
            client_->SetText(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, *c.machine);
        }
        client_->Sync();
        EXPECT_EQ(desktop_->IsOwnWindow(window), c.own);
    }
}

TEST(X11ResourcesTest, TheDesktopScaleComesFromXftDpi) {
    const std::pair<std::string, int> cases[] = {
        {"Xft.dpi:\t120\n", 125},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 150},
        {"Xft.dpi: 192.0", 200},
        {"Xft.dpi:\t168\n", 175},
        {"Xft.dpi:\t96\n", 100},
        {"Xft.dpi:\t100\n", 104},
        {"", 100},
        {"Xft.dpix:\t144\n*dpi:\t144\n", 100},
        {"Xft.dpi:\tlarge\n", 100},
        {"Xft.dpi:\t0\n", 100},
        {"Xft.dpi:\t100000\n", 100},
    };
    for (const auto& [resources, scale] : cases) {
        EXPECT_EQ(ScaleFromResources(resources), scale) << resources;
    }
}

TEST_F(OpenboxDesktopTest, ReadsTheDesktopScaleFromTheRootResources) {
    EXPECT_EQ(desktop_->DesktopScalePercent(), 100);
    // As xrdb leaves it when a desktop sets 150 %.
    client_->SetText(client_->Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                     "Xft.antialias:\t1\nXft.dpi:\t144\n");
    client_->Sync();
    EXPECT_EQ(desktop_->DesktopScalePercent(), 150);
    xcb_delete_property(client_->Connection(), client_->Root(), XCB_ATOM_RESOURCE_MANAGER);
    client_->Sync();
    EXPECT_EQ(desktop_->DesktopScalePercent(), 100);
}

TEST_F(OpenboxDesktopTest, OuterRectIsTheFrameAroundTheClient) {
    const xcb_window_t window = CreateShownWindow({.rect = {150, 130, 470, 330}});
    const xcb_window_t child = client_->CreateWindow({.rect = {10, 10, 110, 60}, .parent = window});
    const xcb_window_t grandchild =
        client_->CreateWindow({.rect = {5, 5, 25, 25}, .parent = child});
    const xcb_window_t frame = client_->RootChildOf(window);
    ASSERT_NE(frame, window) << "openbox did not reparent the window";

    // The manager may set the extents before it moves the frame into place.
    EXPECT_TRUE(Eventually(
        [&] { return desktop_->OuterRect(window) == client_->RootChildGeometry(frame); }));
    const Rect outer = desktop_->OuterRect(window).value_or(Rect{});
    const Rect inside = client_->ClientRect(window);
    EXPECT_EQ(inside.Width(), 320);
    EXPECT_LT(outer.top, inside.top) << "no title bar in the outer rectangle";
    EXPECT_LE(outer.left, inside.left);
    EXPECT_GE(outer.right, inside.right);
    EXPECT_GE(outer.bottom, inside.bottom);

    // The frame is the manager's business: the client is top-level, its children are not.
    EXPECT_EQ(desktop_->Parent(window), kNoWindow);
    EXPECT_EQ(desktop_->Parent(child), window);
    EXPECT_EQ(desktop_->Parent(grandchild), child);
    EXPECT_EQ(desktop_->Descendants(window), (std::vector<WindowHandle>{child, grandchild}));
    const std::vector<WindowHandle> all = desktop_->Descendants(desktop_->DesktopWindow());
    const auto at = [&](WindowHandle handle) { return std::find(all.begin(), all.end(), handle); };
    ASSERT_NE(at(grandchild), all.end());
    EXPECT_LT(at(frame), at(window));
    EXPECT_LT(at(window), at(child));
    EXPECT_EQ(at(child) + 1, at(grandchild));
    EXPECT_EQ(desktop_->DesktopWindow(), client_->Root());
}

TEST_F(OpenboxDesktopTest, MinimisedWindowStaysListedButIsHidden) {
    const xcb_window_t window = CreateShownWindow({.rect = {400, 300, 600, 450}});
    EXPECT_FALSE(desktop_->IsMinimised(window));
    EXPECT_EQ(desktop_->WindowFromPoint({500, 400}), window);

    client_->RequestIconic(window);
    EXPECT_TRUE(Eventually([&] { return desktop_->IsMinimised(window); }));
    EXPECT_FALSE(desktop_->IsVisible(window));
    EXPECT_EQ(Listed({window}), std::vector<WindowHandle>{window});
    EXPECT_NE(desktop_->WindowFromPoint({500, 400}), window);
}

TEST_F(OpenboxDesktopTest, VanishedWindowAnswersWithFailureValues) {
    const xcb_window_t window = CreateShownWindow(
        {.rect = {300, 300, 500, 400}, .wmClass = "gone\0Chromium\0"s, .netName = "Gone"});
    const xcb_window_t child = client_->CreateWindow({.rect = {0, 0, 50, 50}, .parent = window});
    client_->Destroy(window);

    for (const WindowHandle handle :
         {WindowHandle{window}, WindowHandle{child}, kNoWindow, WindowHandle{0x3FFFFFFF}}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(desktop_->IsWindow(handle));
        EXPECT_FALSE(desktop_->IsVisible(handle));
        EXPECT_FALSE(desktop_->IsMinimised(handle));
        EXPECT_FALSE(desktop_->IsDesktopFurniture(handle));
        EXPECT_EQ(desktop_->Browser(handle), BrowserFamily::None);
        EXPECT_EQ(desktop_->DesktopScalePercent(), 100);
        EXPECT_EQ(desktop_->OuterRect(handle), std::nullopt);
        EXPECT_EQ(desktop_->Title(handle), "");
        EXPECT_EQ(desktop_->ClassName(handle), "");
        EXPECT_TRUE(desktop_->Descendants(handle).empty());
        EXPECT_EQ(desktop_->Parent(handle), kNoWindow);
        desktop_->BringToTop(handle);
    }
    // The connection is still good.
    EXPECT_TRUE(desktop_->IsWindow(desktop_->DesktopWindow()));
    EXPECT_TRUE(Eventually([&] { return Listed({window}).empty(); }));
}

TEST_F(OpenboxDesktopTest, WindowFromPointFindsTheFrontWindowWhereTwoOverlap) {
    const xcb_window_t back = CreateShownWindow({.rect = {200, 200, 500, 500}});
    const xcb_window_t front = CreateShownWindow({.rect = {350, 350, 650, 650}});
    // The window manager raises the new window when it gets to it, which can be after it shows.
    ASSERT_TRUE(Eventually([&] {
        return Listed({back, front}) == std::vector<WindowHandle>{front, back};
    }));
    struct Case {
        Point point;
        WindowHandle expected;
    };
    for (const Case& c : {Case{{420, 420}, front}, Case{{250, 250}, back}, Case{{620, 620}, front},
                          Case{{1200, 60}, kNoWindow}}) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        EXPECT_EQ(desktop_->WindowFromPoint(c.point), c.expected);
    }
    desktop_->BringToTop(back);
    EXPECT_TRUE(Eventually([&] { return desktop_->WindowFromPoint({420, 420}) == back; }));
}

class OpenboxCaptureTest : public OpenboxDesktopTest,
                           public ::testing::WithParamInterface<CaptureMethod> {};

TEST_P(OpenboxCaptureTest, ReadsWindowColoursAndBlackBeyondTheScreen) {
    desktop_->SetCaptureMethod(GetParam());
    EXPECT_EQ(desktop_->Depth(), 24);
    ASSERT_EQ(desktop_->ScreenSize(), (Size{1280, 800}));

    const xcb_window_t window =
        CreateShownWindow({.rect = {200, 150, 520, 390}, .pixel = 0x1E8C7A});
    const Rect inside = client_->ClientRect(window);
    const Bitmap teal(inside.Width(), inside.Height(), MakeColorRef(0x1E, 0x8C, 0x7A));
    EXPECT_TRUE(Eventually([&] { return Difference(desktop_->Capture(inside), teal).empty(); }))
        << Difference(desktop_->Capture(inside), teal);
    EXPECT_EQ(desktop_->LastCaptureMethod(), GetParam());

    // A frameless window in the bottom-right corner: a quarter of the rectangle is on screen.
    CreateShownWindow(
        {.rect = {1230, 750, 1280, 800}, .pixel = 0xC03060, .overrideRedirect = true});
    Bitmap corner(40, 40);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            corner.SetPixel(x, y, MakeColorRef(0xC0, 0x30, 0x60));
        }
    }
    const Rect across{1260, 780, 1300, 820};
    EXPECT_TRUE(Eventually([&] { return Difference(desktop_->Capture(across), corner).empty(); }))
        << Difference(desktop_->Capture(across), corner);

    for (const Rect& offScreen : {Rect{-30, -30, -10, -10}, Rect{1290, 10, 1300, 30}}) {
        EXPECT_EQ(
            Difference(desktop_->Capture(offScreen), Bitmap(offScreen.Width(), offScreen.Height())),
            "");
    }
    for (const Rect& empty : {Rect{10, 10, 10, 50}, Rect{50, 50, 40, 60}, Rect{}}) {
        EXPECT_EQ(desktop_->Capture(empty), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, OpenboxCaptureTest,
                         ::testing::Values(CaptureMethod::SharedMemory, CaptureMethod::Plain),
                         [](const ::testing::TestParamInfo<CaptureMethod>& method) {
                             return method.param == CaptureMethod::SharedMemory ? "SharedMemory"
                                                                                : "Plain";
                         });

// Captures by shared memory hand their segment to the picture itself. A picture someone
// still holds is never written again, copies have memory of their own, and a picture may
// outlive the desktop that took it.
TEST(SharedPictureTest, HeldPicturesKeepTheirPixels) {
    const XSession session({320, 240, 24, WindowManager::None});
    ASSERT_TRUE(session.IsReady()) << session.Error();
    auto desktop = X11Desktop::Open(session.DisplayName().c_str());
    ASSERT_TRUE(desktop);
    TestClient client(session.DisplayName());
    ASSERT_TRUE(client.IsConnected());
    const Rect area{10, 10, 90, 70};
    client.CreateWindow({.rect = area, .pixel = 0x102030});
    const Bitmap dark(area.Width(), area.Height(), MakeColorRef(0x10, 0x20, 0x30));
    Bitmap held;
    ASSERT_TRUE(Eventually(
        [&] { return desktop->CaptureInto(area, held) && Difference(held, dark).empty(); }));
    EXPECT_EQ(desktop->LastCaptureMethod(), CaptureMethod::SharedMemory);
    ASSERT_TRUE(held.AdoptedStorage());
    const Bitmap copy = held;
    EXPECT_FALSE(copy.AdoptedStorage());

    client.CreateWindow({.rect = area, .pixel = 0xF0E0D0});
    const Bitmap light(area.Width(), area.Height(), MakeColorRef(0xF0, 0xE0, 0xD0));
    Bitmap fresh;
    ASSERT_TRUE(Eventually(
        [&] { return desktop->CaptureInto(area, fresh) && Difference(fresh, light).empty(); }));
    // The held picture still shows what it showed; refilling it reuses its own segment.
    EXPECT_EQ(Difference(held, dark), "");
    EXPECT_EQ(Difference(copy, dark), "");
    const std::uint32_t* before = held.Data();
    ASSERT_TRUE(desktop->CaptureInto(area, held));
    EXPECT_EQ(held.Data(), before);
    EXPECT_EQ(Difference(held, light), "");

    desktop.reset();
    EXPECT_EQ(Difference(fresh, light), "");
    EXPECT_EQ(Difference(held, light), "");
}

TEST_F(OpenboxDesktopTest, MovesThePointer) {
    for (const Point point : {Point{0, 0}, Point{640, 400}, Point{1279, 799}, Point{17, 733}}) {
        desktop_->MovePointer(point);
        EXPECT_EQ(desktop_->PointerPosition(), point);
        EXPECT_EQ(client_->PointerPosition(), point);
    }
}

TEST_F(OpenboxDesktopTest, ButtonsArePhysicalAndTheMappingMakesThemLogical) {
    // Over a client window openbox only focuses and raises; on the bare root a right click
    // would open its menu.
    CreateShownWindow({.rect = {300, 200, 900, 600}});
    desktop_->MovePointer({600, 400});

    struct Case {
        PhysicalButton button;
        int logical;
    };
    const std::uint16_t buttonMasks = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "normal");
        std::vector<std::uint8_t> mapping = originalMapping_;
        ASSERT_GE(mapping.size(), 3u);
        if (swapped) {
            std::swap(mapping[0], mapping[2]);
        }
        ASSERT_TRUE(Eventually([&] { return client_->SetPointerMapping(mapping); }));
        EXPECT_EQ(desktop_->ButtonsSwapped(), swapped);

        for (const Case& c :
             {Case{PhysicalButton::Left, swapped ? 3 : 1}, Case{PhysicalButton::Middle, 2},
              Case{PhysicalButton::Right, swapped ? 1 : 3}}) {
            SCOPED_TRACE("logical button " + std::to_string(c.logical));
            const std::uint16_t held =
                static_cast<std::uint16_t>(XCB_BUTTON_MASK_1 << (c.logical - 1));
            desktop_->Button(c.button, Press::Down);
            EXPECT_TRUE(Eventually([&] {
                return desktop_->IsButtonHeld(c.button) &&
                       (client_->PointerMask() & buttonMasks) == held;
            })) << "mask "
                << client_->PointerMask();
            desktop_->Button(c.button, Press::Up);
            EXPECT_TRUE(Eventually([&] {
                return !desktop_->IsButtonHeld(c.button) &&
                       (client_->PointerMask() & buttonMasks) == 0;
            })) << "mask "
                << client_->PointerMask();
        }
    }
}

TEST_F(OpenboxDesktopTest, ControlChordReachesTheFocusedWindow) {
    const xcb_window_t window =
        CreateShownWindow({.rect = {300, 200, 700, 500}, .eventMask = XCB_EVENT_MASK_KEY_PRESS});
    desktop_->BringToTop(window);
    ASSERT_TRUE(Eventually(
        [&] { return client_->InputFocus() == window && desktop_->ForegroundWindow() == window; }));

    EXPECT_FALSE(desktop_->IsControlHeld());
    desktop_->KeyEvent(Key::Control, Press::Down);
    EXPECT_TRUE(Eventually([&] {
        return desktop_->IsControlHeld() && (client_->PointerMask() & XCB_MOD_MASK_CONTROL) != 0;
    }));
    desktop_->KeyEvent(Key::Digit0, Press::Down);
    desktop_->KeyEvent(Key::Digit0, Press::Up);
    desktop_->KeyEvent(Key::Control, Press::Up);
    EXPECT_TRUE(Eventually([&] { return !desktop_->IsControlHeld(); }));
    EXPECT_TRUE(client_->ReceivesControlKey(XK_0));
}

// The desktop reads the keyboard mapping once and again whenever the server says it changed.
TEST_F(OpenboxDesktopTest, KeyEventsFollowAChangedKeyboardMapping) {
    const xcb_window_t window =
        CreateShownWindow({.rect = {300, 200, 700, 500}, .eventMask = XCB_EVENT_MASK_KEY_PRESS});
    desktop_->BringToTop(window);
    ASSERT_TRUE(Eventually([&] { return client_->InputFocus() == window; }));
    const xcb_keycode_t original = client_->KeyCodeOf(XK_0);
    const xcb_keycode_t spare = client_->UnusedKeyCode();
    ASSERT_NE(original, 0);
    ASSERT_NE(spare, 0);
    const auto pressesZeroAs = [&](xcb_keycode_t code) {
        return Eventually([&] {
            desktop_->KeyEvent(Key::Digit0, Press::Down);
            desktop_->KeyEvent(Key::Digit0, Press::Up);
            return client_->TookKeyPress(code);
        });
    };
    ASSERT_TRUE(pressesZeroAs(original));

    // The symbols move to a key that had none.
    const std::vector<xcb_keysym_t> symbols = client_->KeySymbols(original);
    const std::vector<xcb_keysym_t> none(symbols.size(), XCB_NO_SYMBOL);
    client_->SetKeySymbols(spare, symbols);
    client_->SetKeySymbols(original, none);
    EXPECT_TRUE(pressesZeroAs(spare));

    client_->SetKeySymbols(original, symbols);
    client_->SetKeySymbols(spare, none);
    EXPECT_TRUE(pressesZeroAs(original));
}

TEST_F(OpenboxDesktopTest, TwoThreadsShareTheConnection) {
    const xcb_window_t window =
        CreateShownWindow({.rect = {100, 100, 300, 250}, .pixel = 0x20C040});
    const Rect inside = client_->ClientRect(window);
    const Bitmap green(inside.Width(), inside.Height(), MakeColorRef(0x20, 0xC0, 0x40));
    ASSERT_TRUE(Eventually([&] { return Difference(desktop_->Capture(inside), green).empty(); }));

    constexpr int kRounds = 40;
    std::atomic<int> wrongPictures = 0;
    std::atomic<int> wrongPositions = 0;
    std::thread capturing([&] {
        for (int i = 0; i < kRounds; ++i) {
            wrongPictures += Difference(desktop_->Capture(inside), green).empty() ? 0 : 1;
        }
    });
    std::thread pointing([&] {
        for (int i = 0; i < kRounds; ++i) {
            const Point point{700 + i, 500 + i};
            desktop_->MovePointer(point);
            wrongPositions += desktop_->PointerPosition() == point ? 0 : 1;
        }
    });
    capturing.join();
    pointing.join();
    EXPECT_EQ(wrongPictures, 0);
    EXPECT_EQ(wrongPositions, 0);
}

TEST_F(BareDesktopTest, ListsMappedRootChildrenFrontMostFirst) {
    const xcb_window_t lower =
        client_->CreateWindow({.rect = {50, 50, 250, 200}, .wmClass = "lower\0Lower\0"s});
    const xcb_window_t upper =
        client_->CreateWindow({.rect = {150, 120, 350, 270}, .wmName = "Upper"});
    const xcb_window_t unmapped =
        client_->CreateWindow({.rect = {0, 0, 100, 100}, .wmName = "Unmapped", .map = false});
    // A frame as a manager without a client list makes it: no class, no name, and a client
    // marked with WM_STATE inside.
    const xcb_window_t frame = client_->CreateWindow({.rect = {400, 300, 600, 500}});
    const xcb_window_t framed = client_->CreateWindow(
        {.rect = {10, 20, 160, 120}, .wmClass = "framed\0Framed\0"s, .parent = frame});
    client_->SetValues(framed, "WM_STATE", client_->Atom("WM_STATE"), {1, XCB_NONE});

    const std::initializer_list<WindowHandle> ours{lower, upper, unmapped, frame, framed};
    EXPECT_TRUE(Eventually([&] {
        return Listed(ours) == std::vector<WindowHandle>{framed, upper, lower};
    }));
    EXPECT_EQ(desktop_->OuterRect(lower), (Rect{50, 50, 250, 200}));
    EXPECT_EQ(desktop_->OuterRect(framed), (Rect{410, 320, 560, 420}));
    EXPECT_EQ(desktop_->Parent(lower), kNoWindow);
    EXPECT_EQ(desktop_->Parent(framed), kNoWindow);
    EXPECT_EQ(desktop_->WindowFromPoint({200, 150}), upper);

    desktop_->BringToTop(lower);
    EXPECT_TRUE(Eventually([&] {
        return Listed(ours) == std::vector<WindowHandle>{lower, framed, upper} &&
               desktop_->ForegroundWindow() == lower;
    }));
    EXPECT_EQ(desktop_->WindowFromPoint({200, 150}), lower);

    // Raising a framed client raises its frame.
    desktop_->BringToTop(framed);
    EXPECT_TRUE(Eventually([&] {
        return Listed(ours) == std::vector<WindowHandle>{framed, lower, upper} &&
               desktop_->ForegroundWindow() == framed;
    }));
}

TEST_F(BareDesktopTest, MinimisedByEitherStateProperty) {
    struct Case {
        const char* what;
        const char* property;
        const char* type;
        std::vector<std::uint32_t> values;
        bool minimised;
    };
    const xcb_atom_t hidden = client_->Atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t above = client_->Atom("_NET_WM_STATE_ABOVE");
    const Case cases[] = {
        {"no state", nullptr, nullptr, {}, false},
        {"ICCCM normal", "WM_STATE", "WM_STATE", {1, XCB_NONE}, false},
        {"ICCCM iconic", "WM_STATE", "WM_STATE", {3, XCB_NONE}, true},
        {"EWMH above", "_NET_WM_STATE", "ATOM", {above}, false},
        {"EWMH above and hidden", "_NET_WM_STATE", "ATOM", {above, hidden}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = client_->CreateWindow({.map = false});
        if (c.property != nullptr) {
            client_->SetValues(window, c.property, client_->Atom(c.type), c.values);
        }
        EXPECT_EQ(desktop_->IsMinimised(window), c.minimised);
    }
}

// Each depth has its own pixel format: palette indices at 8, 5-6-5 channels at 16, bytes
// at 24.
class CaptureDepthTest : public ::testing::TestWithParam<int> {};

TEST_P(CaptureDepthTest, ConvertsEveryDepthToRgb) {
    const XSession session({320, 240, GetParam(), WindowManager::None});
    ASSERT_TRUE(session.IsReady()) << session.Error();
    const auto desktop = X11Desktop::Open(session.DisplayName().c_str());
    ASSERT_TRUE(desktop);
    TestClient client(session.DisplayName());
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(desktop->Depth(), GetParam());

    const auto colour = client.AllocateColour(0x30, 0x90, 0xE0);
    ASSERT_TRUE(colour);
    client.CreateWindow({.rect = {20, 30, 120, 90}, .pixel = colour->pixel});
    const Bitmap expected(100, 60, colour->shown);
    for (const CaptureMethod method : {CaptureMethod::SharedMemory, CaptureMethod::Plain}) {
        desktop->SetCaptureMethod(method);
        EXPECT_TRUE(Eventually([&] {
            return Difference(desktop->Capture({20, 30, 120, 90}), expected).empty();
        })) << Difference(desktop->Capture({20, 30, 120, 90}), expected);
        EXPECT_EQ(desktop->LastCaptureMethod(), method);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, CaptureDepthTest, ::testing::Values(8, 16, 24),
                         [](const ::testing::TestParamInfo<int>& depth) {
                             return "Depth" + std::to_string(depth.param);
                         });

TEST(X11DesktopOpenTest, GivesNothingWithoutAReachableDisplayAndSaysWhy) {
    struct Case {
        const char* display;
        const char* reason;
    };
    for (const Case& c : {Case{"not a display", "the display name is not valid"},
                          Case{":64999", "the server refused the connection"}}) {
        SCOPED_TRACE(c.display);
        const LogRecorder log;
        EXPECT_FALSE(X11Desktop::Open(c.display));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines().front().rfind(
                      "warning: cannot connect to the X display \""s + c.display + "\"", 0),
                  0u)
            << log.Lines().front();
        EXPECT_NE(log.Lines().front().find(c.reason), std::string::npos) << log.Lines().front();
    }
}

// A server that goes away under the program: every operation answers its failure value, and
// the loss is logged once, not by every operation that runs into it.
TEST(X11DesktopLostTest, AnswersFailureValuesAndLogsTheLossOnce) {
    auto session = std::make_unique<XSession>(XSessionOptions{320, 240, 24, WindowManager::None});
    ASSERT_TRUE(session->IsReady()) << session->Error();
    const auto desktop = X11Desktop::Open(session->DisplayName().c_str());
    ASSERT_TRUE(desktop);
    // A picture that holds its shared segment beyond the server's end.
    Bitmap held;
    ASSERT_TRUE(desktop->CaptureInto({0, 0, 64, 48}, held));
    const WindowHandle root = desktop->DesktopWindow();
    ASSERT_TRUE(desktop->IsWindow(root));

    const LogRecorder log;
    session.reset();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(desktop->IsWindow(root));
        EXPECT_TRUE(desktop->TopLevelWindows().empty());
        EXPECT_EQ(desktop->Title(root), "");
        EXPECT_EQ(desktop->Capture({0, 0, 64, 48}), std::nullopt);
        EXPECT_EQ(desktop->PointerPosition(), std::nullopt);
        EXPECT_EQ(desktop->ScreenSize(), (Size{}));
        desktop->MovePointer({10, 10});
        desktop->KeyEvent(Key::Control, Press::Down);
        desktop->BringToTop(root + 1);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().front().rfind("error: lost the connection to the X display", 0), 0u)
        << log.Lines().front();
}

} // namespace
} // namespace tabrovo

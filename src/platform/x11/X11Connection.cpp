/*
 * Opens an xcb connection to one display, walks to the screen the display name picks, interns the
 * EWMH atoms and WM_STATE, and records whether XTEST and MIT-SHM are present; a failure at any
 * step makes Open answer null with the reason logged. The ConnectionLife that capture segments
 * share holds the raw connection until the destructor clears it under that life's mutex, so a
 * segment released afterwards skips the server. The remaining members send requests and wait for
 * the replies, which the header says must happen inside Locked. Property reads are bounded in
 * 32-bit units and reject missing windows and wrong formats or types.
 */
#include "platform/x11/X11Connection.h"

#include "base/Log.h"

#include <algorithm>
#include <xcb/shm.h>
#include <xcb/xtest.h>

namespace tabrovo {
namespace {

// Property lengths are counted in 32-bit units: titles are read up to 64 KiB.
constexpr std::uint32_t kMaxTextUnits = 16384;
// 65536 units is up to 256 KiB of 32-bit items.
constexpr std::uint32_t kMaxListUnits = 65536;

// A display name quoted for log messages, taken from DISPLAY when none is given; for example :0
// becomes "\":0\"".
std::string DisplayName(const char* display) {
    if (display == nullptr) {
        display = std::getenv("DISPLAY");
    }
    if (display == nullptr) {
        return "(DISPLAY is not set)";
    }
    std::string quoted(1, '"');
    quoted += display;
    quoted += '"';
    return quoted;
}

// Why xcb closed a connection, from the code xcb_connection_has_error answers.
const char* ConnectionErrorText(int error) {
    switch (error) {
    case XCB_CONN_ERROR:
        return "the socket failed or the server refused the connection";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "an extension the program needs is missing";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "a request was longer than the server accepts";
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "the display name is not valid";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the display has no such screen";
    default:
        return "connection error";
    }
}

} // namespace

EwmhAtoms::~EwmhAtoms() {
    if (ready_) {
        xcb_ewmh_connection_wipe(&atoms_);
    }
}

bool EwmhAtoms::Intern(xcb_connection_t* connection) {
    // The intern requests all go out here; their replies are awaited together in the next call.
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &atoms_);
    // The replies call frees the cookies, and wipes the atoms itself when it fails.
    ready_ = cookies != nullptr && xcb_ewmh_init_atoms_replies(&atoms_, cookies, nullptr) != 0;
    return ready_;
}

std::shared_ptr<X11Connection> X11Connection::Open(const char* display) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Deleter> connection(xcb_connect(display, &screenNumber));
    // xcb_connect answers a connection object even when it fails, so the error code is what tells.
    if (const int error = xcb_connection_has_error(connection.get())) {
        LogWarning("cannot connect to the X display ", DisplayName(display), ": ",
                   ConnectionErrorText(error));
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    auto screens = xcb_setup_roots_iterator(setup);
    // Steps screenNumber times from the first screen; for example :0.2 takes two steps, and
    // running out of screens leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        LogWarning("the X display ", DisplayName(display), " has no screen ", screenNumber);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    auto result = std::shared_ptr<X11Connection>(
        new X11Connection(std::move(connection), screens.data, screenNumber));
    // When Initialise fails the only owner goes, and the Deleter disconnects.
    return result->Initialise() ? std::move(result) : nullptr;
}

X11Connection::X11Connection(std::unique_ptr<xcb_connection_t, Deleter> connection,
                             const xcb_screen_t* screen, int screenNumber)
    : connection_(std::move(connection)), screen_(screen), screenNumber_(screenNumber),
      life_(std::make_shared<ConnectionLife>()) {
    // Segments read the raw connection through life_ instead of through this object, which may go
    // before they do.
    life_->connection = connection_.get();
}

X11Connection::~X11Connection() {
    // Segments that pictures still hold only leave this process from now on.
    const std::lock_guard lock(life_->mutex);
    // The destructor body runs before connection_ is destroyed, so the connection is still open
    // here; taking the mutex waits out any segment that is detaching at this moment.
    life_->connection = nullptr;
}

bool X11Connection::Initialise() {
    // Prefetching sends both extension queries now, so their replies arrive alongside the atom
    // replies.
    xcb_prefetch_extension_data(Get(), &xcb_test_id);
    xcb_prefetch_extension_data(Get(), &xcb_shm_id);
    // Sent before waiting for the EWMH atoms so that both replies come back in one round trip;
    // only_if_exists is 0, so the atom is created when missing.
    const auto wmStateCookie = xcb_intern_atom(Get(), 0, 8, "WM_STATE");
    if (!ewmh_.Intern(Get())) {
        LogError("the X display's EWMH atoms could not be interned");
        return false;
    }
    const Owned<xcb_intern_atom_reply_t> wmState(
        xcb_intern_atom_reply(Get(), wmStateCookie, nullptr));
    if (!wmState) {
        LogError("the X display's WM_STATE atom could not be interned");
        return false;
    }
    wmState_ = wmState->atom;
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(Get(), &xcb_test_id);
    xTest_ = test != nullptr && test->present;
    if (!xTest_) {
        LogWarning("the X server has no XTEST extension: the program can neither move the "
                   "pointer nor click");
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(Get(), &xcb_shm_id);
    sharedMemory_ = shm != nullptr && shm->present;
    if (!sharedMemory_) {
        LogInfo("the X server has no MIT-SHM extension: every captured pixel travels over the "
                "connection");
    }
    // A broken connection can make earlier replies come back empty, so it is checked once at the
    // end.
    if (const int error = xcb_connection_has_error(Get())) {
        LogError("the connection to the X display failed while opening: ",
                 ConnectionErrorText(error));
        return false;
    }
    return true;
}

// Takes the events the server sends every client. Only MappingNotify matters: a new keyboard
// mapping makes key tables stale. Errors of requests nobody waited for are dropped here too,
// so that the queue does not grow.
void X11Connection::DrainEvents() {
    while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(Get())}) {
        // Masking with 0x7F drops the bit that marks events sent by another client.
        if ((event->response_type & 0x7F) == XCB_MAPPING_NOTIFY &&
            reinterpret_cast<const xcb_mapping_notify_event_t*>(event.get())->request ==
                XCB_MAPPING_KEYBOARD) {
            ++keyboardMappingChanges_;
        }
    }
    // Every request answers its failure value from now on; saying so once is enough.
    if (const int error = xcb_connection_has_error(Get()); error != 0 && !lossReported_) {
        LogError("lost the connection to the X display: ", ConnectionErrorText(error));
        lossReported_ = true;
    }
}

Owned<xcb_generic_error_t> X11Connection::RequestError(xcb_void_cookie_t cookie) {
    return Owned<xcb_generic_error_t>(xcb_request_check(Get(), cookie));
}

Owned<xcb_get_property_reply_t> X11Connection::Property(xcb_window_t window, xcb_atom_t property,
                                                        xcb_atom_t type, std::uint32_t units) {
    // Asks nothing of the server for a missing window.
    if (window == XCB_NONE) {
        return nullptr;
    }
    return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(
        Get(), xcb_get_property(Get(), 0, window, property, type, 0, units), nullptr));
}

bool X11Connection::HasProperty(xcb_window_t window, xcb_atom_t property) {
    // Zero units asks for the type alone; a type of None means the window lacks the property.
    const auto reply = Property(window, property, XCB_GET_PROPERTY_TYPE_ANY, 0);
    return reply && reply->type != XCB_NONE;
}

std::optional<std::string> X11Connection::Text(xcb_window_t window, xcb_atom_t property,
                                               xcb_atom_t type) {
    const auto reply = Property(window, property, type, kMaxTextUnits);
    // The type only has to match when the caller names one.
    if (!reply || reply->type == XCB_NONE || reply->format != 8 ||
        (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(std::max(length, 0)));
}

std::optional<std::vector<std::uint32_t>>
X11Connection::Values32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const auto reply = Property(window, property, type, kMaxListUnits);
    if (!reply || reply->type != type || reply->format != 32) {
        return std::nullopt;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length counts bytes here, so 12 bytes give 3 items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + std::max(count, 0));
}

Size X11Connection::RootSize() {
    const Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(Get(), xcb_get_geometry(Get(), Root()), nullptr));
    if (!geometry) {
        // An empty size, which capture treats as a failed read.
        return {};
    }
    return {geometry->width, geometry->height};
}

} // namespace tabrovo

#include "platform/wayland/WaylandDesktop.h"

#include "base/Log.h"
#include "platform/ReadOnlyInput.h"
#include "platform/wayland/PortalInput.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WlrScreencopy.h"
#include "platform/wayland/WlrVirtualInput.h"

namespace tabrovo {

namespace {

// The program reads and advises on a desktop that gives it no pointer or keyboard.
std::unique_ptr<InputSystem> ViewOnly(FrameSource& source) {
    return std::make_unique<ReadOnlyInput>(
        [&source] {
            return source.FrameSize().value_or(Size{0, 0});
        },
        "this desktop gives the program no way to press anything");
}

} // namespace

std::unique_ptr<WaylandDesktop> WaylandDesktop::Open(Options options) {
    // The compositor's own copy protocol needs no question to the user, so it goes first
    // where the compositor has it (wlroots desktops, whose portal is weak).
    const char* display = options.display.empty() ? nullptr : options.display.c_str();
    auto wayland = WaylandConnection::Open(display);
    const bool fractionalScale = wayland && wayland->OffersFractionalScale();
    LogInfo("the compositor ", fractionalScale ? "offers" : "does not offer",
            " the fractional-scale protocol");
    if (auto wlr = wayland ? WlrScreencopy::Open(*wayland) : nullptr) {
        // The same compositor's virtual devices press where the copy shows; without them the
        // program reads and advises.
        std::unique_ptr<InputSystem> input = WlrVirtualInput::Open(*wlr);
        if (!input) {
            input = ViewOnly(*wlr);
        }
        ScreenAccess* access = wlr.get();
        auto desktop = std::unique_ptr<WaylandDesktop>(new WaylandDesktop(
            std::move(wayland), std::move(wlr), access, "wlr-screencopy", std::move(input)));
        desktop->windows_.SetFractionalScaleOffered(fractionalScale);
        return desktop;
    }
    // The portal's way needs no connection of the program's own besides its window's; what the
    // compositor says of its output's place in the desktop's units is kept.
    std::optional<Size> outputUnits;
    if (WaylandOutput* output = wayland ? wayland->FirstOutput() : nullptr) {
        if (output->logicalWidth.load() > 0 && output->logicalHeight.load() > 0) {
            outputUnits = Size{output->logicalWidth.load(), output->logicalHeight.load()};
        }
    }
    if (outputUnits) {
        LogInfo("the desktop's first output is ", outputUnits->width, " x ", outputUnits->height,
                " of its units");
    } else {
        LogInfo("the compositor does not say its output's size in its units");
    }
    wayland.reset();
    if (auto portal = PortalScreenCast::Open(options.restoreToken, std::move(options.keepToken))) {
        portal->SetOutputUnits(outputUnits);
        ScreenAccess* access = portal.get();
        // Presses go through the RemoteDesktop portal, where the desktop has one.
        std::unique_ptr<InputSystem> input;
        if (portal->ControlOffered()) {
            input = std::make_unique<PortalInput>(*portal, GnomeShellOverview::Open());
        } else {
            input = ViewOnly(*portal);
        }
        auto desktop = std::unique_ptr<WaylandDesktop>(new WaylandDesktop(
            nullptr, std::move(portal), access, "ScreenCast portal", std::move(input)));
        desktop->windows_.SetFractionalScaleOffered(fractionalScale);
        return desktop;
    }
    LogError("this Wayland session offers no way to see its screen (neither wlr screen copy "
             "nor the ScreenCast portal)");
    return nullptr;
}

WaylandDesktop::WaylandDesktop(std::unique_ptr<WaylandConnection> wayland,
                               std::unique_ptr<FrameSource> source, ScreenAccess* access,
                               std::string captureName, std::unique_ptr<InputSystem> input)
    : wayland_(std::move(wayland)), source_(std::move(source)), access_(access),
      captureName_(std::move(captureName)), windows_(*source_), capture_(*source_),
      input_(std::move(input)) {}

WaylandDesktop::~WaylandDesktop() = default;

} // namespace tabrovo

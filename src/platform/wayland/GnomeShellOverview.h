#pragma once

#include <memory>

// GLib's own forward declaration, so that the callers need not see GLib's headers.
typedef struct _GDBusConnection GDBusConnection;

namespace tabrovo {

// Whether GNOME Shell shows its overview, as the shell itself says on the session bus
// (org.gnome.Shell's OverviewActive). The overview lies over every window, and a press meant for
// one lands on it instead: on a window's thumbnail, which it brings forward, or on the
// background, which leaves the overview. A streamed picture of the screen may still show the
// windows a while after the overview opened (the shell sends frames as it manages, later when
// busy), so a picture alone cannot tell.
class GnomeShellOverview {
public:
    // On the session bus; nothing where no GNOME Shell is on it (another desktop, or mutter
    // alone).
    static std::unique_ptr<GnomeShellOverview> Open();
    ~GnomeShellOverview();
    GnomeShellOverview(const GnomeShellOverview&) = delete;
    GnomeShellOverview& operator=(const GnomeShellOverview&) = delete;

    // Asks the shell now; from any thread. A shell that does not answer is taken as showing no
    // overview (said once in the log), since it then holds no press back either.
    bool Shown() const;

private:
    explicit GnomeShellOverview(GDBusConnection* bus);

    GDBusConnection* bus_;
};

} // namespace tabrovo

#pragma once

#include "image/Geometry.h"

#include <memory>
#include <string>

namespace tabrovo::test {

// A Wayland compositor of the test's own, on a thread of its own, with what the screen copy
// needs of a wlroots desktop: outputs, shared memory and wlroots' screen copy (version 3). A
// copy shows one grey; a copy that waits for damage is answered when the test says the screen
// changed. The test can make every copy fail, and take an output away as an unplugged monitor
// goes (its global removed), which fails the copies waiting on it as wlroots does.
class FakeCompositor {
public:
    // One output of `size` pixels at scale `scale`, listening on a socket in `folder`.
    FakeCompositor(const std::string& folder, Size size, int scale = 1);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The socket's whole path, which a client connects to as its display.
    const std::string& Display() const;
    // From now on every copy fails (or none does).
    void FailCopies(bool fail);
    // The screen changed: a copy waiting for damage is answered.
    void Damage();
    // The first output still there goes away.
    void RemoveOutput();
    // Another output comes, after the others.
    void AddOutput(Size size, int scale = 1);
    // How many copies have been asked for so far.
    int Captures() const;

private:
    struct Server;
    std::unique_ptr<Server> server_;
};

} // namespace tabrovo::test

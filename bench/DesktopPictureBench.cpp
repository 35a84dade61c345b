// What one picture of the whole screen costs where a Wayland desktop hands it over: KWin's
// ScreenShot2 (one call per picture, KDE without a GPU) and the ScreenCast portal's PipeWire
// stream (a frame whenever the screen changes, GNOME). Both cost the compositor more than the
// program, so each benchmark also reports the compositor's own processor time. They need a
// desktop that bench/desktop-pictures starts, answers and names (TABROVO_BENCH_DESKTOP=kde or
// gnome, TABROVO_BENCH_COMPOSITOR_PID); without one they are not registered.

#include "platform/wayland/KWinScreenShot.h"
#include "platform/wayland/PortalScreenCast.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gio/gio.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

using Clock = std::chrono::steady_clock;

// User and system time of process `pid`, in milliseconds; 0 when it cannot be read.
double ProcessCpuMs(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    // The command's name, in parentheses, may hold spaces: the fields count from its end.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
        if (i >= 14) { // utime, stime
            ticks += std::stod(field);
        }
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// This process's own time, every thread (the portal's and PipeWire's included).
double SelfCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

std::string CompositorPid() {
    const char* pid = std::getenv("TABROVO_BENCH_COMPOSITOR_PID");
    return pid != nullptr ? pid : "";
}

// Processor time per picture, the program's and the compositor's, over the loop's pictures.
class CpuPerPicture {
public:
    CpuPerPicture() : self_(SelfCpuMs()), compositor_(ProcessCpuMs(CompositorPid())) {}
    void Report(benchmark::State& state, double pictures) const {
        state.counters["program_cpu_ms"] = (SelfCpuMs() - self_) / pictures;
        state.counters["compositor_cpu_ms"] =
            (ProcessCpuMs(CompositorPid()) - compositor_) / pictures;
    }

private:
    double self_;
    double compositor_;
};

// One ScreenShot2 picture of the whole workspace, as the program takes one per reading on KDE.
void KWinWorkspaceShot(benchmark::State& state) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        state.SkipWithError(error != nullptr ? error->message : "no session bus");
        g_clear_error(&error);
        return;
    }
    const KWinScreenShot kwin(bus, "org.kde.KWin.ScreenShot2");
    g_object_unref(bus);
    WorkspaceShot shot;
    std::string why;
    // KWin learns of a desktop file that names the interface a moment after it is written.
    auto first = kwin.CaptureWorkspace(shot, why);
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (first == KWinScreenShot::Outcome::Refused && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        first = kwin.CaptureWorkspace(shot, why);
    }
    if (first != KWinScreenShot::Outcome::Taken) {
        state.SkipWithError(("KWin took no picture: " + why).c_str());
        return;
    }
    const CpuPerPicture cpu;
    for (auto _ : state) {
        if (kwin.CaptureWorkspace(shot, why) != KWinScreenShot::Outcome::Taken) {
            state.SkipWithError(("KWin took no picture: " + why).c_str());
            return;
        }
    }
    cpu.Report(state, static_cast<double>(state.iterations()));
    state.counters["width"] = shot.width;
    state.counters["height"] = shot.height;
}

// The portal's stream while something on the screen moves: each iteration waits for the next
// frame and reads a table's worth of it (510 x 380 pixels) as a reading does. Asks for the
// screen without a token; bench/desktop-pictures answers the desktop's question.
void PortalStreamFrame(benchmark::State& state) {
    auto cast = PortalScreenCast::Open("", [](const std::string&) {});
    if (cast == nullptr) {
        state.SkipWithError("no ScreenCast portal");
        return;
    }
    cast->Ask();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (cast->AccessState() != ScreenAccessState::Granted && Clock::now() < deadline) {
        if (cast->AccessState() == ScreenAccessState::Failed ||
            cast->AccessState() == ScreenAccessState::Refused) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (cast->AccessState() != ScreenAccessState::Granted) {
        state.SkipWithError("the portal did not share the screen");
        return;
    }
    std::uint64_t sum = 0;
    int width = 0;
    int height = 0;
    const auto read = [&](const FrameView& frame) {
        width = frame.width;
        height = frame.height;
        for (int y = 0; y < std::min(380, frame.height); ++y) {
            const std::uint8_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
            for (int x = 0; x < std::min(510, frame.width) * 4; ++x) {
                sum += row[x];
            }
        }
    };
    const CpuPerPicture cpu;
    const auto start = Clock::now();
    const std::uint64_t first = cast->FrameCount();
    for (auto _ : state) {
        const std::uint64_t seen = cast->FrameCount();
        const auto waitUntil = Clock::now() + std::chrono::seconds(5);
        while (cast->FrameCount() == seen && Clock::now() < waitUntil) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (cast->FrameCount() == seen) {
            state.SkipWithError("no frame in 5 s: nothing moves on the screen");
            return;
        }
        cast->ReadNewest(read);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto frames = static_cast<double>(cast->FrameCount() - first);
    benchmark::DoNotOptimize(sum);
    // Every frame that came is counted, not only the ones an iteration read: the stream's cost
    // is per frame sent.
    cpu.Report(state, frames);
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["width"] = width;
    state.counters["height"] = height;
}

} // namespace

void RegisterDesktopPictureBenchmarks() {
    const char* desktop = std::getenv("TABROVO_BENCH_DESKTOP");
    const std::string which = desktop != nullptr ? desktop : "";
    if (which == "kde") {
        benchmark::RegisterBenchmark("BM_KWinWorkspaceShot", KWinWorkspaceShot)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(40);
    } else if (which == "gnome") {
        benchmark::RegisterBenchmark("BM_PortalStreamFrame", PortalStreamFrame)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(300);
    }
}

} // namespace tabrovo::bench

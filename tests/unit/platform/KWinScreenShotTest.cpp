// KWin's ScreenShot2 as the program calls it, against a KWin of the test's own on a
// peer-to-peer D-Bus connection: the picture's bytes come through the pipe the program hands
// over, after the answer that describes them, and every way KWin can fail is an outcome with
// its reason, never a picture.
#include "platform/wayland/KWinScreenShot.h"

#include "PeerBus.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInterface = R"(
<node>
  <interface name="org.kde.KWin.ScreenShot2">
    <method name="CaptureWorkspace">
      <arg type="a{sv}" direction="in"/><arg type="h" direction="in"/>
      <arg type="a{sv}" direction="out"/>
    </method>
  </interface>
</node>)";

// What the fake KWin does with one call.
struct Answer {
    std::optional<std::string> errorName; // refuse with this D-Bus error instead
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    std::uint32_t stride = 20;
    std::uint32_t format = 5; // QImage::Format_ARGB32
    const char* type = "raw";
    std::size_t bytesWritten = 60; // of stride x height
    bool keepsThePipeOpen = false; // writes nothing and never closes it (within the test)
};

class FakeKWin {
public:
    explicit FakeKWin(Answer answer)
        : answer_(std::move(answer)),
          bus_(std::make_unique<test::PeerBus>(
              kInterface, "/org/kde/KWin/ScreenShot2",
              [this](GDBusMethodInvocation* invocation) { Handle(invocation); })) {}
    // The bus first, so that no call starts another writer; then the writers.
    ~FakeKWin() {
        bus_.reset();
        for (std::thread& writer : writers_) {
            writer.join();
        }
    }
    FakeKWin(const FakeKWin&) = delete;
    FakeKWin& operator=(const FakeKWin&) = delete;
    GDBusConnection* Connect() const { return bus_->Connect(); }
    // The byte at `offset` of the picture it sends.
    static std::uint8_t Byte(std::size_t offset) { return static_cast<std::uint8_t>(offset * 7); }

private:
    void Handle(GDBusMethodInvocation* invocation) {
        if (answer_.errorName) {
            g_dbus_method_invocation_return_dbus_error(invocation, answer_.errorName->c_str(),
                                                       "as KWin says it");
            return;
        }
        GUnixFDList* fds =
            g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
        const int fd = fds != nullptr ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&results, "{sv}", "width", g_variant_new_uint32(answer_.width));
        g_variant_builder_add(&results, "{sv}", "height", g_variant_new_uint32(answer_.height));
        g_variant_builder_add(&results, "{sv}", "stride", g_variant_new_uint32(answer_.stride));
        g_variant_builder_add(&results, "{sv}", "format", g_variant_new_uint32(answer_.format));
        g_variant_builder_add(&results, "{sv}", "type", g_variant_new_string(answer_.type));
        // As KWin does, the bytes after the answer, from elsewhere (the writer is started
        // first, so that it exists before the caller can end the test).
        writers_.emplace_back([fd, answer = answer_] {
            std::this_thread::sleep_for(5ms);
            if (answer.keepsThePipeOpen) {
                std::this_thread::sleep_for(600ms);
            } else {
                for (std::size_t i = 0; i < answer.bytesWritten; ++i) {
                    const std::uint8_t byte = Byte(i);
                    if (write(fd, &byte, 1) != 1) {
                        break;
                    }
                }
            }
            close(fd);
        });
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &results));
    }

    Answer answer_;
    // Started on the bus's thread, joined once the bus has gone.
    std::vector<std::thread> writers_;
    std::unique_ptr<test::PeerBus> bus_;
};

struct Case {
    const char* what;
    Answer answer;
    KWinScreenShot::Outcome outcome;
    const char* reason; // a part of the reason given
};

class KWinScreenShotTest : public ::testing::TestWithParam<Case> {};

TEST_P(KWinScreenShotTest, EachAnswerIsItsOutcome) {
    const Case& c = GetParam();
    FakeKWin kwin(c.answer);
    GDBusConnection* bus = kwin.Connect();
    ASSERT_NE(bus, nullptr);
    {
        const KWinScreenShot shots(bus, nullptr, 300);
        WorkspaceShot shot;
        shot.width = -1;
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(shots.CaptureWorkspace(shot, error), c.outcome) << error;
        // A KWin that never finishes its picture costs the reading no more than the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        if (c.outcome == KWinScreenShot::Outcome::Taken) {
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_EQ(shot.width, 4);
            EXPECT_EQ(shot.height, 3);
            EXPECT_EQ(shot.stride, 20);
            EXPECT_EQ(shot.order, PixelOrder::BGRx);
            ASSERT_EQ(shot.pixels.size(), 60u);
            for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
                ASSERT_EQ(shot.pixels[i], FakeKWin::Byte(i)) << "byte " << i;
            }
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_EQ(shot.width, -1) << "a picture that failed was kept";
        }
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

Answer With(void (*change)(Answer&)) {
    Answer answer;
    change(answer);
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    , KWinScreenShotTest,
    ::testing::Values(
        Case{"a whole picture", Answer{}, KWinScreenShot::Outcome::Taken, ""},
        Case{"refused",
             With([](Answer& a) { a.errorName = "org.kde.KWin.ScreenShot2.Error.NoAuthorized"; }),
             KWinScreenShot::Outcome::Refused, "as KWin says it"},
        Case{"no such method",
             With([](Answer& a) { a.errorName = "org.freedesktop.DBus.Error.UnknownMethod"; }),
             KWinScreenShot::Outcome::Unavailable, "as KWin says it"},
        Case{"another error",
             With([](Answer& a) { a.errorName = "org.kde.KWin.ScreenShot2.Error.Cancelled"; }),
             KWinScreenShot::Outcome::Failed, "as KWin says it"},
        Case{"a format of 24 bits", With([](Answer& a) { a.format = 13; }),
             KWinScreenShot::Outcome::Failed, "format 13"},
        Case{"a picture of another type", With([](Answer& a) { a.type = "png"; }),
             KWinScreenShot::Outcome::Failed, "not raw"},
        Case{"rows narrower than the picture", With([](Answer& a) { a.stride = 12; }),
             KWinScreenShot::Outcome::Failed, "impossible size"},
        Case{"larger than any screen", With([](Answer& a) {
                 a.width = 20000;
                 a.stride = 80000;
             }),
             KWinScreenShot::Outcome::Failed, "impossible size"},
        Case{"bytes that stop early", With([](Answer& a) { a.bytesWritten = 41; }),
             KWinScreenShot::Outcome::Failed, "ended after 41 of 60 bytes"},
        Case{"bytes that never come", With([](Answer& a) { a.keepsThePipeOpen = true; }),
             KWinScreenShot::Outcome::Failed, "did not come within 300 ms"}),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name = param.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace tabrovo

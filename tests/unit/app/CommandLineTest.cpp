#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(CommandLineTest, OptionsAndTheirErrors) {
    const struct {
        std::vector<std::string> arguments;
        bool help, version, verbose;
        std::string platform, error;
    } cases[] = {
        {{}, false, false, false, "", ""},
        {{"--help"}, true, false, false, "", ""},
        {{"-h"}, true, false, false, "", ""},
        {{"--version"}, false, true, false, "", ""},
        {{"--verbose", "--platform", "wayland"}, false, false, true, "wayland", ""},
        {{"--platform=x11"}, false, false, false, "x11", ""},
        {{"--platform"},
         false,
         false,
         false,
         "",
         "option '--platform' needs a value: x11 or wayland"},
        {{"--platform=mir"},
         false,
         false,
         false,
         "mir",
         "--platform takes x11 or wayland, not 'mir'"},
        {{"--platform="}, false, false, false, "", "--platform takes x11 or wayland, not ''"},
        {{"--colour"}, false, false, false, "", "unknown option '--colour'"},
        // Qt's own options are not the program's.
        {{"-style", "fusion"}, false, false, false, "", "unknown option '-style'"},
        {{"game.ini"}, false, false, false, "", "unexpected argument 'game.ini'"},
        // The first error is the one said.
        {{"--nope", "--platform"}, false, false, false, "", "unknown option '--nope'"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.help, c.help) << shown;
        EXPECT_EQ(line.version, c.version) << shown;
        EXPECT_EQ(line.verbose, c.verbose) << shown;
        EXPECT_EQ(line.platform, c.platform) << shown;
        EXPECT_EQ(line.error, c.error) << shown;
    }
}

TEST(CommandLineTest, TheDiagnosisAndItsOptions) {
    const struct {
        std::vector<std::string> arguments;
        bool diagnose;
        std::string image, output, error;
    } cases[] = {
        {{"--diagnose"}, true, "", "", ""},
        {{"--diagnose", "--image", "shot.png"}, true, "shot.png", "", ""},
        {{"--image=shot.png", "--diagnose", "--output=report"}, true, "shot.png", "report", ""},
        {{"--diagnose", "--output", "out", "--platform", "x11"}, true, "", "out", ""},
        {{"--diagnose", "--image"}, true, "", "", "option '--image' needs a value: a PNG file"},
        {{"--diagnose", "--image="}, true, "", "", "--image needs a file name"},
        {{"--diagnose", "--output="}, true, "", "", "--output needs a folder name"},
        {{"--image", "shot.png"}, false, "shot.png", "", "--image goes with --diagnose"},
        {{"--output", "out"}, false, "", "out", "--output goes with --diagnose"},
        {{"--diagnose", "--imagery"}, true, "", "", "unknown option '--imagery'"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(line.diagnose, c.diagnose);
        EXPECT_EQ(line.image, c.image);
        EXPECT_EQ(line.output, c.output);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLineTest, TheHistoryAndItsOptions) {
    const struct {
        std::vector<std::string> arguments;
        bool history;
        std::string since, csv, error;
    } cases[] = {
        {{"--history"}, true, "", "", ""},
        {{"--history", "--since", "2026-01-05"}, true, "2026-01-05", "", ""},
        {{"--csv=rounds.csv", "--history", "--since=2024-02-29"},
         true,
         "2024-02-29",
         "rounds.csv",
         ""},
        {{"--history", "--since", "2026-02-29"},
         true,
         "2026-02-29",
         "",
         "--since takes a date as YYYY-MM-DD, not '2026-02-29'"},
        {{"--history", "--since=5.1.2026"},
         true,
         "5.1.2026",
         "",
         "--since takes a date as YYYY-MM-DD, not '5.1.2026'"},
        {{"--history", "--since", "2026-13-01"},
         true,
         "2026-13-01",
         "",
         "--since takes a date as YYYY-MM-DD, not '2026-13-01'"},
        {{"--history", "--since"},
         true,
         "",
         "",
         "option '--since' needs a value: a date, YYYY-MM-DD"},
        {{"--history", "--csv="}, true, "", "", "--csv needs a file name"},
        {{"--since", "2026-01-05"}, false, "2026-01-05", "", "--since goes with --history"},
        {{"--csv", "out.csv"}, false, "", "out.csv", "--csv goes with --history"},
        {{"--history", "--diagnose"},
         true,
         "",
         "",
         "--history and --diagnose cannot be asked at once"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(line.history, c.history);
        EXPECT_EQ(line.since, c.since);
        EXPECT_EQ(line.csv, c.csv);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLineTest, HelpAndVersionTexts) {
    const std::string usage = UsageText();
    EXPECT_EQ(usage.rfind("Usage: tabrovo [OPTION]...\n", 0), 0u);
    for (const char* option :
         {"--platform", "--verbose", "--diagnose", "--image", "--output", "--history", "--since",
          "--csv", "--help", "--version", "Exit status"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(VersionText("1.2.3").rfind("tabrovo 1.2.3\n", 0), 0u);
}

} // namespace
} // namespace tabrovo

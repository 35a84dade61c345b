// `tabrovo --diagnose --image` run as a user runs it, on every recorded practice-table scene:
// it must read each as the board reads the same page in a browser window, and refuse files
// that are no screenshot with one line and status 2.

#include "FakeTable.h"
#include "ProgramRun.h"
#include "TableTruth.h"
#include "platform/png/PngCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::ReadAll;

class DiagnoseCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tabrovo-diagnose-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The program with these arguments, its log in the test's folder, no display.
    Outcome Program(const std::vector<std::string>& arguments) const {
        return test::RunProgram(TABROVO_PROGRAM, {"XDG_STATE_HOME=" + (folder_ / "state").string()},
                                arguments, folder_);
    }

    fs::path folder_;
};

// The "name: value" lines of the output's first block.
std::map<std::string, std::string> Reading(const std::string& out) {
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) {
            lines[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return lines;
}

// What a scene holds, as the page recorded it, and the strategy's play there, against what the
// program printed of it.
void ExpectReadAsRecorded(const std::map<std::string, std::string>& reading,
                          const std::string& name, const TableScene& scene) {
    static const std::map<std::string, std::string> specialScreens = {
        {"letsplay", "Let's Play"},        {"ok", "OK"},
        {"sidebet", "side-bet choice"},    {"score", "score panel"},
        {"score-zero", "score panel"},     {"score-low", "lower score panel"},
        {"endpanel", "end-of-game panel"}, {"endpanel-b", "end-of-game panel"},
    };
    const auto special = specialScreens.find(name);
    if (special == specialScreens.end()) {
        EXPECT_EQ(reading.at("table"), "playing table");
        EXPECT_EQ(reading.at("dealer"), test::CardNames(scene.truth["dealer"]));
        EXPECT_EQ(reading.at("player"), test::CardNames(scene.truth["player"]));
        EXPECT_EQ(reading.at("advice"), test::StrategyAdvice(scene.truth));
    } else {
        EXPECT_EQ(reading.at("table"), special->second);
        if (scene.truth.contains("score")) {
            EXPECT_EQ(reading.at("score"), std::to_string(scene.truth["score"].get<int>()));
        }
    }
}

TEST_F(DiagnoseCliTest, EveryRecordedSceneReadsAsThePageRecordedIt) {
    int scenes = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(TABROVO_FIXTURE_DIR) / "practice-table")) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++scenes;
        const TableScene scene = LoadTableScene(name);
        const Outcome run = Program({"--diagnose", "--image", entry.path().string()});
        const auto reading = Reading(run.out);
        const std::string origin = std::to_string(scene.truth["origin"][0].get<int>()) + "," +
                                   std::to_string(scene.truth["origin"][1].get<int>());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("game: found at " + origin + "\n", 0), 0U) << run.out;
        EXPECT_NE(run.out.find("Nothing: the game was found and its table read."),
                  std::string::npos)
            << run.out;

        ExpectReadAsRecorded(reading, name, scene);
    }
    EXPECT_GE(scenes, 20);
}

// Pictures of the same scenes as a desktop at a fractional scale shows them (sway at 1.25, 1.5
// and 1.75 without a GPU: the browser draws at 2 and each screen pixel takes the one under it),
// taken by tools/capture-resampled: each is read by similarity as the page recorded it.
TEST_F(DiagnoseCliTest, EveryScenePictureAFractionallyScaledDesktopMadeReadsAsThePageRecordedIt) {
    int pictures = 0;
    int notRead = 0;
    // sway resamples without a GPU (each pixel the nearest's); GNOME Shell draws the browser at
    // 2 and samples that linearly; an X11 browser under Xwayland draws at 1 and sway enlarges it.
    const std::vector<std::string> desktops = {"sway-125", "sway-150", "sway-175", "gnome-150",
                                               "xwayland-150"};
    for (const std::string& desktop : desktops) {
        for (const auto& entry :
             fs::directory_iterator(fs::path(TABROVO_FIXTURE_DIR) / "resampled" / desktop)) {
            const std::string name = entry.path().stem().string();
            // The end-of-game panel covers the anchor: a resampled game is found by its
            // anchor, and the panel only beside a game found before (in play, not in one
            // picture).
            if (entry.path().extension() != ".png" || name.rfind("endpanel", 0) == 0) {
                continue;
            }
            SCOPED_TRACE(desktop + "/" + name);
            ++pictures;
            const TableScene scene = LoadTableScene(name);
            const Outcome run = Program({"--diagnose", "--image", entry.path().string()});
            const auto reading = Reading(run.out);
            EXPECT_EQ(run.status, 0) << run.err;
            // A place the similarity cannot tell for sure leaves the picture not read: never
            // a guess.
            if (reading.at("table") == "not read: some place could not be told for sure") {
                ++notRead;
                continue;
            }
            EXPECT_NE(run.out.find("Nothing: the game was found and its table read."),
                      std::string::npos)
                << run.out;
            ExpectReadAsRecorded(reading, name, scene);
        }
    }
    EXPECT_EQ(pictures, static_cast<int>(desktops.size()) * 23);
    // Seen here: one of the 115 (the lower score panel on sway at 1.25) not read.
    EXPECT_LE(notRead, 3);
}

TEST_F(DiagnoseCliTest, ACauseIsPrintedAndTheReportWrittenWhereAsked) {
    const TableScene scene = LoadTableScene("playing");
    ASSERT_TRUE(SavePngFile(EnlargedPage(scene.page, 110), (folder_ / "zoomed.png").string()));
    const fs::path report = folder_ / "report";
    const Outcome run = Program({"--diagnose", "--image=" + (folder_ / "zoomed.png").string(),
                                 "--output", report.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.rfind("game: not found\nscale: 110 %\n", 0), 0U) << run.out;
    EXPECT_NE(run.out.find("Control+0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Report written to " + report.string()), std::string::npos);
    for (const char* file : {"snapshot.png", "annotated.png", "findings.txt", "report.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(report / file)) << file;
    }
    const auto snapshot = LoadPngFile((report / "snapshot.png").string());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->GetSize(), EnlargedPage(scene.page, 110).GetSize());
    EXPECT_EQ(ReadAll(report / "findings.txt"), run.out.substr(0, run.out.find("\nReport")));
    const std::string text = ReadAll(report / "report.txt");
    for (const char* part : {"Tabrovo ", "Desktop: picture file ", "Desktop scale: 100 %",
                             "Browser window's class: screenshot", "Options (section [OPTIONS]",
                             "The end of the log", "diagnosis of the screenshot"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

TEST_F(DiagnoseCliTest, AFileThatIsNoScreenshotIsRefusedInOneLine) {
    std::string png = ReadAll(fs::path(TABROVO_FIXTURE_DIR) / "practice-table" / "ok.png");
    ASSERT_GT(png.size(), 100U);
    // The header's width and height, big-endian after the signature and the chunk's head.
    const auto withSize = [&](std::uint32_t width, std::uint32_t height) {
        std::string bytes = png;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
            bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
        }
        return bytes;
    };
    // The signature and the whole header chunk: all a file needs to declare its size.
    const std::size_t headerChunkEnd = 8 + 8 + 13 + 4;
    // Files made this much larger with a hole, which costs no disk: more than a screenshot may
    // be, so a file of this size that is refused for its header was not read first.
    const std::uintmax_t hugeBytes = std::uintmax_t{600} << 20;
    const struct {
        const char* name;
        std::optional<std::string> content;
        const char* said;
        std::uintmax_t holeTo = 0;
    } cases[] = {
        {"missing.png", std::nullopt, "no such file"},
        {"empty.png", std::string(), "is not a PNG image"},
        {"notes.txt", std::string("game: found at 1,2\n"), "is not a PNG image"},
        {"truncated.png", png.substr(0, png.size() / 2), "is a damaged PNG image"},
        {"header-cut.png", png.substr(0, 20), "is a damaged PNG image (its header ends after 20"},
        {"huge.png", withSize(100000, 100000), "100000 x 100000 pixels, which no screen is"},
        {"tall.png", withSize(8192, 8193), "8192 x 8193 pixels, which no screen is"},
        {"wide.png", withSize(16385, 10), "16385 x 10 pixels, which no screen is"},
        {"zero.png", withSize(0, 520), "0 x 520 pixels, which no screen is"},
        // At the limit the picture is decoded, and this one's header no longer matches its
        // checksum.
        {"limit.png", withSize(8192, 8192), "is a damaged PNG image"},
        {"huge-square.png", withSize(16384, 16384).substr(0, headerChunkEnd),
         "16384 x 16384 pixels, which no screen is (at most 8192 x 8192 pixels", hugeBytes},
        {"huge-file.png", png.substr(0, headerChunkEnd), "is too large for a screenshot",
         hugeBytes},
        {"huge-text.txt", std::string("game: found at 1,2\n"), "is not a PNG image", hugeBytes},
        {"folder.png", std::nullopt, "is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_ / c.name;
        if (c.content) {
            std::ofstream(path, std::ios::binary) << *c.content;
            if (c.holeTo > 0) {
                fs::resize_file(path, c.holeTo);
            }
        } else if (std::string(c.name) == "folder.png") {
            fs::create_directories(path);
        }
        const Outcome run = Program({"--diagnose", "--image", path.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.rfind("tabrovo: ", 0), 0U) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // The options that go with --diagnose, without it.
    const Outcome alone = Program({"--image", "shot.png"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--image goes with --diagnose"), std::string::npos) << alone.err;
}

} // namespace
} // namespace tabrovo

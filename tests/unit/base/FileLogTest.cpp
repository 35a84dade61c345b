/*
 * Tests a file-backed log sink. Each entry becomes one stamped line with its time and level, a
 * size cap moves a full file to a single ".1" predecessor, the default path follows XDG_STATE_HOME
 * or falls back to HOME, and a log that cannot open still echoes to standard error. Each test
 * installs a FileLog through ScopedLogSink so the free LogInfo, LogWarning and LogError calls
 * reach it. Once that scope ends, logging reaches a sink installed earlier again. ScopedVariable
 * sets the environment that DefaultLogPath reads and puts the earlier value back at destruction.
 */
#include "base/FileLog.h"

#include "RecordingLog.h"
#include "TestFolder.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

// Returns the lines without their newlines. A file that cannot be opened leaves the stream failed,
// so the loop never runs and the result is empty.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Sets an environment variable for the test's length, or removes it.
class ScopedVariable {
public:
    // Saves the old value before overwriting it so the destructor can restore it. A null value
    // removes the variable for the test, which is how an unset XDG_STATE_HOME is tried.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable absent before the test is removed again rather than left set to the test's value.
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Copying is deleted so that two destructors cannot both restore the same variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the caller's pointer is kept, not a copy, so the name must outlive this object; the
    // tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The inner block destroys the sink and the FileLog before the file is read back.
TEST(FileLogTest, LinesCarryTimeAndLevelAndStayOneLineEach) {
    const test::TestFolder folder("tabrovo-log");
    // The "state/tabrovo" folders do not exist yet, so IsOpen being true means FileLog created
    // them.
    const fs::path path = folder.Path() / "state" / "tabrovo" / "tabrovo.log";
    {
        FileLog log(path, LogEcho::Off);
        ASSERT_TRUE(log.IsOpen());
        const ScopedLogSink installed(log);
        LogInfo("game found at (", 12, ", ", -3, ")");
        // The embedded newline is expected to come out as '?', so the entry stays on one line.
        LogWarning("class \"Evil\nname\"");
        LogError("settings not written");
    }
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3U);
    // Each line must be a date, a time with milliseconds, one of the three level words, and then
    // the text.
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (info|warning|error) .*$)");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
    }
    EXPECT_NE(lines[0].find(" info game found at (12, -3)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" warning class \"Evil?name\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" error settings not written"), std::string::npos) << lines[2];
}

TEST(FileLogTest, AFullFileIsKeptAsTheOnePredecessor) {
    const test::TestFolder folder("tabrovo-log");
    const fs::path path = folder.Path() / "tabrovo.log";
    fs::path previous = path;
    previous += ".1";
    // Each line is 44 bytes; the file holds three of them.
    FileLog log(path, LogEcho::Off, 140);
    const ScopedLogSink installed(log);
    // Traced with the 140-byte cap: entries 1 to 3 fill the file, entry 4 moves them to ".1",
    // entries 4 to 6 fill the new file, and entry 7 moves those over the old ".1". That leaves 4
    // to 6 kept and 7 to 8 current, and entries 1 to 3 are gone.
    for (int i = 1; i <= 8; ++i) {
        LogInfo("entry number ", i);
    }
    const auto current = ReadLines(path);
    const auto kept = ReadLines(previous);
    ASSERT_EQ(kept.size(), 3U);
    ASSERT_EQ(current.size(), 2U);
    EXPECT_NE(kept.front().find("entry number 4"), std::string::npos);
    EXPECT_NE(current.back().find("entry number 8"), std::string::npos);
    EXPECT_LE(fs::file_size(path), 140U);
    EXPECT_LE(fs::file_size(previous), 140U);
    // No third file: older entries are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);

    // A new run appends to the file where the last one stopped.
    FileLog again(path, LogEcho::Off, 140);
    // A second FileLog on the same path must append rather than truncate: entry 9 joins 7 and 8
    // for three lines.
    const ScopedLogSink reinstalled(again);
    LogInfo("entry number 9");
    EXPECT_EQ(ReadLines(path).size(), 3U);
}

TEST(FileLogTest, LivesInTheStateFolder) {
    {
        // An absolute XDG_STATE_HOME is used as is, with "tabrovo/tabrovo.log" below it.
        const ScopedVariable state("XDG_STATE_HOME", "/var/tmp/state");
        EXPECT_EQ(DefaultLogPath(), fs::path("/var/tmp/state/tabrovo/tabrovo.log"));
    }
    const ScopedVariable home("HOME", "/home/ann");
    // Unset, empty and relative values are all rejected, and each falls back to HOME/.local/state.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        const ScopedVariable state("XDG_STATE_HOME", unusable);
        EXPECT_EQ(DefaultLogPath(), fs::path("/home/ann/.local/state/tabrovo/tabrovo.log"));
    }
}

// Because a regular file named "blocked" stands where the folder must be, the log's folder cannot
// be created.
TEST(FileLogTest, AnUnwritableLogStillEchoesAndTheSinkIsPutBack) {
    const test::TestFolder folder("tabrovo-log");
    // A file where the log's folder should be.
    std::ofstream(folder.Path() / "blocked") << "x";
    test::RecordingLog outer;
    {
        FileLog log(folder.Path() / "blocked" / "tabrovo.log", LogEcho::StandardError);
        EXPECT_FALSE(log.IsOpen());
        const ScopedLogSink installed(log);
        testing::internal::CaptureStderr();
        LogError("news line not downloaded");
        const std::string echoed = testing::internal::GetCapturedStderr();
        // The echo carries the same level word and text, ending in a newline.
        EXPECT_NE(echoed.find(" error news line not downloaded\n"), std::string::npos) << echoed;
    }
    // After the inner scope ends, this entry must reach only the RecordingLog created before it,
    // not the closed FileLog.
    LogInfo("after");
    ASSERT_EQ(outer.Lines().size(), 1U);
    EXPECT_EQ(outer.Lines()[0].second, "after");
}

} // namespace
} // namespace tabrovo

#include "TestFolder.h"
#include "config/CConfig.h"
#include "config/ProgramOptions.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() : folder_("tabrovo-config") { path_ = (folder_.Path() / "Kessaly.ini").string(); }
    void WriteFile(const std::string& text) const {
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream file(path_, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    test::TestFolder folder_;
    std::string path_;
};

TEST_F(ConfigTest, MissingFileReadsDefaultsAndTheFirstWriteCreatesIt) {
    CConfig config(path_);
    EXPECT_EQ(config.GetInt("OPTIONS", "PlaySpeed", 1000), 1000);
    EXPECT_EQ(config.GetString("OPTIONS", "SoundFile", "x.wav"), "x.wav");
    std::vector<std::string> keys{"old"};
    std::vector<std::string> values{"old"};
    EXPECT_EQ(config.ReadSection("LumoraRooms", keys, values), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(values.empty());
    config.WriteInt("OPTIONS", "PlaySpeed", -5);
    EXPECT_EQ(ReadFile(), "[OPTIONS]\nPlaySpeed=-5\n");
    EXPECT_EQ(config.GetInt("OPTIONS", "PlaySpeed", 1000), -5);
}

TEST_F(ConfigTest, NamesMatchWithoutCaseAndValuesParseFromLeadingDigits) {
    WriteFile("[options]\nplayspeed = 1500 ms\nSign=+42\nWord=abc\nEmpty=\nHuge=99999999999\n"
              "Low=-99999999999\n");
    const CConfig config(path_);
    EXPECT_EQ(config.GetInt("OPTIONS", "PlaySpeed", 1), 1500);
    EXPECT_EQ(config.GetInt("Options", "sign", 1), 42);
    EXPECT_EQ(config.GetInt("OPTIONS", "Word", 7), 0);
    EXPECT_EQ(config.GetInt("OPTIONS", "Empty", 7), 0);
    EXPECT_EQ(config.GetInt("OPTIONS", "Huge", 7), 2147483647);
    EXPECT_EQ(config.GetInt("OPTIONS", "Low", 7), -2147483647 - 1);
    EXPECT_EQ(config.GetInt("OPTIONS", "Missing", 7), 7);
    EXPECT_EQ(config.GetInt("OTHER", "PlaySpeed", 7), 7);
    EXPECT_EQ(config.GetString("OPTIONS", "PLAYSPEED", ""), "1500 ms");
}

TEST_F(ConfigTest, SectionLinesInFileOrder) {
    WriteFile("[LumoraRooms]\nLobby=http://example.invalid/lobby\na=b=c\nabc\n\n; a note\n"
              "Empty=\n[Next]\nx=1\n");
    const CConfig config(path_);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    ASSERT_EQ(config.ReadSection("lumorarooms", keys, values), 4);
    EXPECT_EQ(keys, (std::vector<std::string>{"Lobby", "a", "abc", "Empty"}));
    EXPECT_EQ(values, (std::vector<std::string>{"http://example.invalid/lobby", "b=c", "", ""}));
}

TEST_F(ConfigTest, WritesReplaceInPlaceKeepingEverythingElse) {
    WriteFile("; settings of the program\n[OPTIONS]\nAlwaysHint=1\nUnknownKey=keep me\n"
              "PlaySpeed=1000\n\n[WINDOW]\nEXPANDED=1\n");
    CConfig config(path_);
    config.WriteInt("options", "playspeed", 2500);
    config.WriteInt("OPTIONS", "BuyInsurance", 1);
    config.WriteInt("WINDOW", "EXPANDED", 0);
    config.WriteString("LumoraRooms", "Lobby", "http://x.invalid/");
    EXPECT_EQ(ReadFile(),
              "; settings of the program\n[OPTIONS]\nAlwaysHint=1\nUnknownKey=keep me\n"
              "playspeed=2500\nBuyInsurance=1\n\n[WINDOW]\nEXPANDED=0\n\n[LumoraRooms]\n"
              "Lobby=http://x.invalid/\n");
}

TEST_F(ConfigTest, FailedWritesLeaveTheOldFileAndTheProgramRunning) {
    WriteFile("[OPTIONS]\nPlaySpeed=1000\n");
    // The new file cannot be written beside the old one.
    fs::create_directory(path_ + ".new-" + std::to_string(getpid()));
    CConfig config(path_);
    EXPECT_FALSE(config.WriteString("OPTIONS", "PlaySpeed", "3000"));
    EXPECT_EQ(ReadFile(), "[OPTIONS]\nPlaySpeed=1000\n");
    // A folder that cannot hold files at all.
    CConfig nowhere("/proc/tabrovo-no-such-folder/Kessaly.ini");
    EXPECT_FALSE(nowhere.WriteString("OPTIONS", "PlaySpeed", "3000"));
    EXPECT_EQ(nowhere.GetInt("OPTIONS", "PlaySpeed", 1000), 1000);
    // The lock that writers take turns under cannot be made.
    fs::remove(path_ + ".lock");
    ASSERT_TRUE(fs::create_directory(path_ + ".lock"));
    EXPECT_FALSE(CConfig(path_).WriteString("OPTIONS", "PlaySpeed", "3000"));
    EXPECT_EQ(ReadFile(), "[OPTIONS]\nPlaySpeed=1000\n");
    fs::remove(path_ + ".lock");
    // A settings "file" that cannot be read (a link to itself) is not replaced by one holding
    // the new key alone.
    fs::remove(path_);
    fs::create_symlink("Kessaly.ini", path_);
    EXPECT_FALSE(CConfig(path_).WriteString("OPTIONS", "PlaySpeed", "3000"));
    EXPECT_TRUE(fs::is_symlink(path_));
}

// Writes 0, 1, ... count - 1 to `key`, reading each value back at once. No other writer
// touches that key, so a different value read back is a change another writer undid. The
// number of writes that failed or were undone.
int WriteEachValueOnce(const std::string& path, const std::string& key, int count) {
    int faults = 0;
    for (int value = 0; value < count; ++value) {
        CConfig config(path);
        if (!config.WriteString("RACE", key, std::to_string(value)) ||
            config.GetInt("RACE", key, -1) != value) {
            ++faults;
        }
    }
    return faults;
}

// The file lives on a memory file system where there is one: each write waits for fsync(),
// which a busy disk makes take milliseconds, and these tests are about the turns writers
// take, not about the disk.
class ConcurrentWritesTest : public ::testing::Test {
protected:
    static constexpr int kWrites = 5000;

    ConcurrentWritesTest()
        : folder_(
              (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
              ("tabrovo-config-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          path_((folder_ / "Kessaly.ini").string()) {
        fs::create_directories(folder_);
    }
    ~ConcurrentWritesTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Both writers' last values are there, in a whole file, and no new file was left behind.
    void ExpectBothLastValues() const {
        const std::string last = std::to_string(kWrites - 1);
        std::ifstream file(path_, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        EXPECT_TRUE(text == "[RACE]\nA=" + last + "\nB=" + last + "\n" ||
                    text == "[RACE]\nB=" + last + "\nA=" + last + "\n")
            << text;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"Kessaly.ini", "Kessaly.ini.lock"}));
    }

    fs::path folder_;
    std::string path_;
};

TEST_F(ConcurrentWritesTest, TwoThreadsLoseNoKey) {
    std::latch start(2);
    const auto writer = [&](const std::string& key) {
        start.arrive_and_wait();
        return WriteEachValueOnce(path_, key, kWrites);
    };
    auto first = std::async(std::launch::async, writer, "A");
    auto second = std::async(std::launch::async, writer, "B");
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    ExpectBothLastValues();
}

TEST_F(ConcurrentWritesTest, TwoProcessesSharingTheFileLoseNoKey) {
    // The children wait for the parent to close the pipe, so that they write side by side.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* key : {"A", "B"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0) {
            ::close(gate[1]);
            char byte = 0;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(WriteEachValueOnce(path_, key, kWrites) == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ExpectBothLastValues();
}

TEST_F(ConfigTest, HostileFilesLoad) {
    std::mt19937 random(5);
    std::string noise(20000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    const std::string longLine = "[OPTIONS]\nSoundFile=" + std::string(100000, 'x') + "\n";
    std::string manySections;
    for (int i = 0; i < 10000; ++i) {
        manySections += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    }
    manySections += "[OPTIONS]\nPlaySpeed=1500\n";
    for (const std::string& text : {noise, longLine, manySections}) {
        WriteFile(text);
        ProgramOptions options;
        options.LoadOptions(CConfig(path_));
        EXPECT_LE(options.SoundFile.size(), 32766u);
    }
    EXPECT_EQ(CConfig(path_).GetInt("S9999", "k", 0), 9999);
    ProgramOptions options;
    options.LoadOptions(CConfig(path_));
    EXPECT_EQ(options.PlaySpeed, 1500);
    WriteFile(longLine);
    EXPECT_EQ(CConfig(path_).GetString("OPTIONS", "SoundFile", "").size(), 32766u);
}

TEST(PathTest, ResolvePath) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"C:/Prog//Sub", "x.wav", "C:\\Prog\\Sub\\x.wav"},
        {"C:\\Prog", "sounds\\x.wav", "C:\\Prog\\sounds\\x.wav"},
        {"C:\\Prog", "D:/Music/x.wav", "D:/Music/x.wav"},
        {"C:\\Tools\\App", "x.wav", "C:\\Tools\\App\\x.wav"},
        {"/opt/tabrovo", "Ferrinel.wav", "/opt/tabrovo/Ferrinel.wav"},
        {"/opt//tabrovo/", "sounds/x.wav", "/opt/tabrovo/sounds/x.wav"},
        {"/opt/tabrovo", "/usr/share/sounds/x.wav", "/usr/share/sounds/x.wav"},
    };
    for (const auto& [base, path, expected] : cases) {
        EXPECT_EQ(ResolvePath(base, path), expected) << base << " + " << path;
    }
}

TEST(PathTest, ProgramDirectoryIsTheExecutablesFolder) {
    const std::string directory = GetProgramDirectory();
    EXPECT_EQ(directory, fs::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_NE(directory.back(), '/');
    EXPECT_EQ(IniPath(), directory + "/Kessaly.ini");
}

TEST_F(ConfigTest, OptionsDefaultsSaveOrderAndRoundTrip) {
    ProgramOptions options;
    options.LoadOptions(CConfig(path_));
    EXPECT_EQ(options, ProgramOptions{});
    EXPECT_EQ(options.AlwaysOnTop, 1);
    EXPECT_EQ(options.SoundFile, "Ferrinel.wav");
    EXPECT_EQ(ReadPlaySpeedMin(CConfig(path_)), 500);

    options.nPredict = 9; // out of its range: kept as it is
    options.PlaySpeed = 3500;
    options.SoundFile = "sounds/bell.wav";
    CConfig config(path_);
    options.SaveOptions(config);
    EXPECT_EQ(ReadFile(), "[OPTIONS]\nnPredict=9\nCardCount=0\nbMeldImmediately=0\n"
                          "bSaveGoldCards=0\nAlwaysOnTop=1\nAlwaysHint=1\nMinimizeToTray=0\n"
                          "AlwaysPlayAgain=1\nPlayTime=0\nPlaySoundStartup2=0\n"
                          "SoundFile=sounds/bell.wav\nPlaySpeed=3500\nSplitAAOnly=0\n"
                          "BuyInsurance=0\nCoachWords=1\n");
    ProgramOptions loaded;
    loaded.LoadOptions(CConfig(path_));
    EXPECT_EQ(loaded, options);

    for (const auto& [stored, expected] :
         {std::pair{"250", 250}, std::pair{"0", 500}, std::pair{"-20", 500}}) {
        config.WriteString("OPTIONS", "PlaySpeedMin", stored);
        EXPECT_EQ(ReadPlaySpeedMin(config), expected);
    }
}

TEST(ProgramOptionsTest, TheInstalledSettingsFileHoldsTheBuiltInDefaults) {
    const std::string shipped = std::string(TABROVO_FIXTURE_DIR) + "/../../resources/Kessaly.ini";
    ASSERT_TRUE(std::filesystem::exists(shipped));
    ProgramOptions options;
    options.LoadOptions(CConfig(shipped));
    EXPECT_EQ(options, ProgramOptions{});
    std::vector<std::string> keys;
    std::vector<std::string> values;
    EXPECT_EQ(CConfig(shipped).ReadSection(kOptionsSection, keys, values), 15);
}

} // namespace
} // namespace tabrovo

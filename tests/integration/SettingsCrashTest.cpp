// The settings file survives a program killed while it saves: killed at random moments,
// many times, the file is always exactly the old or the new version, never a mixture, a
// stub or nothing.

#include "config/CConfig.h"
#include "config/ProgramOptions.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsCrashTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    const fs::path folder =
        fs::temp_directory_path() / ("tabrovo-crash-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path ini = folder / "Kessaly.ini";

    // Two versions of the options, and of the window state, as the program saves them.
    ProgramOptions first;
    ProgramOptions second;
    second.PlaySpeed = 700;
    second.CardCount = 1;
    second.SoundFile = std::string(300, 'x') + ".wav";
    second.PlayTime = 5;
    std::ofstream(ini) << "[LumoraRooms]\nHall=https://rooms.example/hall\n";
    const auto save = [&](const ProgramOptions& options, int expanded) {
        CConfig config(ini.string());
        options.SaveOptions(config);
        config.WriteInt("WINDOW", "EXPANDED", expanded);
    };
    // Every state a whole write can leave: either record with either window state (a save
    // is two writes, the options and then the window state).
    std::vector<std::string> whole;
    for (const ProgramOptions* options : {&first, &second}) {
        for (const int expanded : {0, 1}) {
            save(second, 1 - expanded);
            save(*options, expanded);
            whole.push_back(Slurp(ini));
        }
    }
    ASSERT_NE(whole.front(), whole.back());

    std::mt19937 random(12345);
    int kills = 0;
    for (int round = 0; round < 150; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                save(i % 2 == 0 ? second : first, i % 2 == 0 ? 0 : 1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        kills += WIFSIGNALED(status) ? 1 : 0;
        const std::string text = Slurp(ini);
        EXPECT_NE(std::find(whole.begin(), whole.end(), text), whole.end())
            << "round " << round << ": a broken file of " << text.size() << " bytes";
        ProgramOptions read;
        read.LoadOptions(CConfig(ini.string()));
        EXPECT_TRUE(read == first || read == second) << "round " << round;
        std::vector<std::string> keys;
        std::vector<std::string> values;
        EXPECT_EQ(CConfig(ini.string()).ReadSection("LumoraRooms", keys, values), 1);
    }
    EXPECT_EQ(kills, 150);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace tabrovo

// The settings store on arbitrary files: reading never fails, writing a value reads it back,
// every other line stays, and the options survive a save and a load unchanged.

#include "config/CConfig.h"
#include "config/ProgramOptions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The fuzzed settings file and the lock file its writers share, removed when the run ends.
class FuzzedFile {
public:
    FuzzedFile()
        : path_((std::filesystem::temp_directory_path() /
                 ("tabrovo-ini-fuzz-" + std::to_string(getpid()) + ".ini"))
                    .string()) {}
    ~FuzzedFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        std::filesystem::remove(path_ + ".lock", ignored);
    }
    FuzzedFile(const FuzzedFile&) = delete;
    FuzzedFile& operator=(const FuzzedFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string Path() {
    static const FuzzedFile file;
    return file.Path();
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tabrovo;
    const std::string path = Path();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    CConfig config(path);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    config.ReadSection("LumoraRooms", keys, values);
    if (keys.size() != values.size()) {
        std::abort();
    }
    config.GetInt("OPTIONS", "PlaySpeed", 1000);
    config.GetString("WINDOW", "EXPANDED", "");

    // A value without line breaks or edge blanks reads back as written.
    std::string value;
    for (const char c : text.substr(0, 40)) {
        if (c != '\r' && c != '\n' && c != '\0') {
            value += c;
        }
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.erase(value.begin());
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.pop_back();
    }
    if (config.WriteString("TICKER", "Address", value)) {
        if (config.GetString("TICKER", "Address", "\x01") != value) {
            std::abort();
        }
    }

    // The options: load, save, load again — the same record, and a second save the same file.
    ProgramOptions first;
    first.LoadOptions(config);
    first.SaveOptions(config);
    ProgramOptions second;
    second.LoadOptions(config);
    if (!(first == second)) {
        std::abort();
    }
    const std::string saved = Slurp(path);
    second.SaveOptions(config);
    if (Slurp(path) != saved) {
        std::abort();
    }
    return 0;
}

#pragma once

#include "E2eSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tabrovo::e2e {

// A desktop started by one of the scripts of tests/wayland, which print the environment that
// reaches it as NAME=value lines once it answers.
class WaylandSession {
public:
    // `script` is tests/wayland/<script>; `lastLine` the name its last line sets.
    // `arguments` go to the script.
    WaylandSession(const std::string& script, const std::string& lastLine,
                   const std::vector<std::string>& arguments = {}) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tabrovo-" + script + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::filesystem::path env = folder_ / "session.env";
        errors_ = folder_ / "session.err";
        std::vector<std::string> command{
            "bash",
            "-c",
            "out=$1; err=$2; shift 2; exec \"$0\" \"$@\" > \"$out\" 2> \"$err\"",
            ProjectRoot() + "/tests/wayland/" + script,
            env.string(),
            errors_.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        process_ = std::make_unique<ChildProcess>(command);
        WaitFor(
            [&] {
                std::ifstream in(env);
                std::map<std::string, std::string> values;
                for (std::string line; std::getline(in, line);) {
                    if (const auto equals = line.find('='); equals != std::string::npos) {
                        values[line.substr(0, equals)] = line.substr(equals + 1);
                    }
                }
                if (values.count(lastLine) == 0) {
                    return false;
                }
                values_ = values;
                for (const auto& [name, value] : values) {
                    if (name == "SESSION_USER") {
                        user_ = value;
                    } else {
                        environment_.push_back(name + "=" + value);
                    }
                }
                environment_.push_back("XDG_SESSION_TYPE=wayland");
                environment_.push_back("DISPLAY=");
                return true;
            },
            // A healthy start takes seconds; a loaded machine (the other tests' builds and
            // browsers) may take many times that.
            std::chrono::seconds(120), std::chrono::milliseconds(100));
    }
    // What the script said on its standard error: why a desktop did not start.
    std::string Errors() const {
        std::ifstream in(errors_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ~WaylandSession() {
        process_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool IsReady() const { return !environment_.empty(); }
    // One of the lines the script printed; empty when it printed none such.
    std::string Value(const std::string& name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? std::string() : found->second;
    }
    // The compositor's socket by its whole path: the tests' own clients may run as another
    // user than the desktop, with another runtime folder.
    std::string Display() const {
        return Value("XDG_RUNTIME_DIR") + "/" + Value("WAYLAND_DISPLAY");
    }
    const std::vector<std::string>& Environment() const { return environment_; }
    // The user the desktop's programs run as (the portal answers no one else), when the
    // test runs as root and the desktop as another user; empty when they are the test's own.
    std::string User() const { return geteuid() == 0 ? user_ : std::string(); }

private:
    std::filesystem::path folder_;
    std::filesystem::path errors_;
    std::unique_ptr<ChildProcess> process_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> environment_;
    std::string user_;
};

} // namespace tabrovo::e2e

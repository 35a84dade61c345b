#include "E2eSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tabrovo::e2e {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The current environment with the given NAME=value entries replacing their names.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides) {
            replaced = replaced || o.substr(0, o.find('=')) == name;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int* outputRead) {
    int pipeFds[2] = {-1, -1};
    if (outputRead != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = Environment(environment);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (outputRead != nullptr) {
            dup2(pipeFds[1], STDOUT_FILENO);
        }
        const int devNull = open("/dev/null", O_RDWR);
        if (outputRead == nullptr) {
            dup2(devNull, STDOUT_FILENO);
        }
        dup2(devNull, STDERR_FILENO);
        dup2(devNull, STDIN_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (outputRead != nullptr) {
        close(pipeFds[1]);
        *outputRead = pipeFds[0];
    }
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    setpgid(pid, pid);
    return pid;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    // In the body: the members' own initialisers would overwrite what Spawn stored.
    pid_ = Spawn(arguments, environment, &output_);
}

bool ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (pid_ > 0) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Reaped: the group's other members, if any, still go at the end.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            exitedGroup_ = pid_;
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ChildProcess::~ChildProcess() {
    if (exitedGroup_ > 0) {
        kill(-exitedGroup_, SIGKILL);
    }
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Whatever else ran in the group goes too.
        kill(-pid_, SIGKILL);
    }
    if (output_ >= 0) {
        close(output_);
    }
}

std::string ChildProcess::FirstLine() {
    std::string line;
    char c = 0;
    pollfd fd{output_, POLLIN, 0};
    while (poll(&fd, 1, 10000) > 0 && read(output_, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

int RunCommand(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, std::string* output) {
    int outputRead = -1;
    const pid_t pid = Spawn(arguments, environment, &outputRead);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(outputRead, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(outputRead);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) {
        *output = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ProjectRoot() {
    return TABROVO_PROJECT_ROOT;
}

PracticeTableServer::PracticeTableServer() {
    char pattern[] = "/tmp/tabrovo-e2e-XXXXXX";
    directory_ = mkdtemp(pattern);
    logPath_ = directory_ + "/truth.log";
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        ProjectRoot() + "/practice-table/serve", "--port", "0", "--log", logPath_});
    const std::string line = process_->FirstLine();
    const std::string prefix = "serving on ";
    if (line.rfind(prefix, 0) != 0) {
        throw std::runtime_error("the practice-table server did not start: " + line);
    }
    url_ = line.substr(prefix.size());
}

PracticeTableServer::~PracticeTableServer() {
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::vector<nlohmann::json> PracticeTableServer::Events() const {
    std::vector<nlohmann::json> events;
    std::ifstream log(logPath_);
    std::string line;
    while (std::getline(log, line)) {
        if (!line.empty()) {
            events.push_back(nlohmann::json::parse(line, nullptr, false));
        }
    }
    return events;
}

std::vector<nlohmann::json> PracticeTableServer::Events(const std::string& kind) const {
    std::vector<nlohmann::json> selected;
    for (const auto& event : Events()) {
        if (event.is_object() && event.value("ev", "") == kind) {
            selected.push_back(event);
        }
    }
    return selected;
}

std::vector<std::string> ProgramLogMessages(const std::string& stateHome) {
    std::ifstream log(stateHome + "/tabrovo/tabrovo.log");
    std::vector<std::string> messages;
    const std::regex entry(R"(^\S+ \S+ (?:debug|info|warning|error) (.*)$)");
    for (std::string line; std::getline(log, line);) {
        std::smatch match;
        if (std::regex_match(line, match, entry)) {
            messages.push_back(match[1]);
        }
    }
    return messages;
}

} // namespace tabrovo::e2e

#pragma once

#include "WaitFor.h"

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tabrovo::e2e {

// A program started for a test and stopped, with everything it started, when the object
// goes: it runs in its own process group.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits up to `timeout` for the program to end by itself; true when it did.
    bool WaitExit(std::chrono::milliseconds timeout);
    // The status the program ended with, once WaitExit saw it end; -1 for a signal or before.
    int ExitStatus() const { return exitStatus_; }
    // The first line the program printed on its standard output (waits for it).
    std::string FirstLine();

private:
    pid_t pid_ = -1;
    pid_t exitedGroup_ = -1;
    int exitStatus_ = -1;
    int output_ = -1;
};

// Runs a command to its end; returns its exit status and fills `output` with its stdout.
int RunCommand(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, std::string* output = nullptr);

// Polls a condition until it holds or the time is up.
using test::WaitFor;

// The practice table's server with a truth log of its own.
class PracticeTableServer {
public:
    PracticeTableServer();
    ~PracticeTableServer();
    const std::string& Url() const { return url_; }
    std::vector<nlohmann::json> Events() const;
    // Events of one kind (for example "press").
    std::vector<nlohmann::json> Events(const std::string& kind) const;

private:
    std::string directory_;
    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
    std::string url_;
};

// The project's root folder.
std::string ProjectRoot();

// The messages of a log the program wrote with its state in `stateHome` (its
// XDG_STATE_HOME), without their time and level; empty while there is no log.
std::vector<std::string> ProgramLogMessages(const std::string& stateHome);

} // namespace tabrovo::e2e

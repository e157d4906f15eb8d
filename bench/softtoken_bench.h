// What the backend benchmarks share: a private state folder for the
// token-module stand-in, its tool, and timing a start-up in a child process
// (the backend starts only once per process).
#pragma once

#include "tests/support/softtoken_tool.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Runs build/<config>/bin/zv-softtoken with `args`, its output discarded.
inline void runSofttokenTool(const std::vector<std::string>& args) {
    if (zv_support::runSofttokenTool(args) != 0) throw std::runtime_error("zv-softtoken failed");
}

// A fresh /tmp folder holding the stand-in's state folder (returned, with the
// demo tokens written) and a HOME of its own, both set in the environment.
inline std::filesystem::path prepareStateFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern.data());
    const std::filesystem::path state = root / "state";
    std::filesystem::create_directories(state);
    std::filesystem::create_directories(root / "home");
    setenv("ZV_SOFTTOKEN_DIR", state.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    runSofttokenTool({"demo"});
    return state;
}

// Runs `measure` (returning seconds, or a negative value for a failed run)
// in a child process and returns what it measured.
template <typename Measure>
double secondsInChild(Measure measure) {
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double seconds = measure();
        const bool written = write(channel[1], &seconds, sizeof seconds) == sizeof seconds;
        _exit(written && seconds >= 0 ? 0 : 1);
    }
    close(channel[1]);
    double seconds = 0;
    const bool read = ::read(channel[0], &seconds, sizeof seconds) == sizeof seconds;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("start-up failed");
    return seconds;
}

}  // namespace bench

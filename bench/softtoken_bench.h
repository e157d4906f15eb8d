// What the backend benchmarks share: a private state folder for the
// token-module stand-in, its tool, and timing a start-up in a child process
// (the backend starts only once per process).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs build/<config>/bin/zv-softtoken with `args`, its output discarded.
inline void runSofttokenTool(const std::vector<std::string>& args) {
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zv-softtoken").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("zv-softtoken failed");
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

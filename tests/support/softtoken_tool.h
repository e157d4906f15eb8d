// Runs the token-module stand-in's tool, zv-softtoken, which is built beside
// every test and benchmark program; shared by the tests and bench/.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace zv_support {

// Runs `zv-softtoken args...` with its output discarded; returns its exit
// status, or -1 when it could not be started or did not exit normally.
inline int runSofttokenTool(const std::vector<std::string>& args) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zv-softtoken").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace zv_support

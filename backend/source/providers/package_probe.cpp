/*
 * Decides whether all four listed reader packages are installed by running shell commands and
 * reading their exit status. Each command is a fixed prefix plus a tool or package name from the
 * constants here, with all output discarded. The runner is a parameter, so another runner can
 * stand in for the shell.
 */
#include "backend/source/providers/package_probe.h"

#include <sys/wait.h>

#include <array>
#include <cstdlib>

namespace Backend {
namespace {

const std::array<std::string, 4> kPackages = {
    "cprocsp-rdr-pcsc-64",
    "cprocsp-rdr-zorvana-64",
    "cprocsp-rdr-cpfkc-64",
    "cprocsp-rdr-cryptoki-64",
};
const std::string kToolProbe = "command -v ";
const std::string kDebianQuery = "dpkg -s ";
const std::string kRpmQuery = "rpm -q ";
const std::string kQuiet = " > /dev/null 2>&1";

// Success only for a shell that ran and exited normally with status 0.
bool succeeded(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool toolExists(const ShellRunner& run, const std::string& tool) {
    return succeeded(run(kToolProbe + tool + kQuiet));
}

bool packageInstalled(const ShellRunner& run, const std::string& query, const std::string& package) {
    return succeeded(run(query + package + kQuiet));
}

// The first package that is not installed stops the loop and fails the whole query.
bool allPackagesInstalled(const ShellRunner& run, const std::string& query) {
    for (const std::string& package : kPackages) {
        if (!packageInstalled(run, query, package)) return false;
    }
    return true;
}

}  // namespace

int runShellCommand(const std::string& command) {
    return std::system(command.c_str());
}

bool cryptoProPackagesInstalled(const ShellRunner& run) {
    bool installed = false;
    // The rpm result is OR'd with the dpkg result, so it is enough for either manager to report
    // all four packages. When neither tool exists, the answer is false.
    if (toolExists(run, "dpkg")) installed = allPackagesInstalled(run, kDebianQuery);
    if (toolExists(run, "rpm")) installed = allPackagesInstalled(run, kRpmQuery) || installed;
    return installed;
}

}  // namespace Backend

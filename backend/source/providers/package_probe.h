// Whether the CryptoPro CSP's reader packages are installed, asked of the
// system's package managers through fixed shell commands. Nothing from
// outside ever becomes part of a command.
#pragma once

#include <functional>
#include <string>

namespace Backend {

// Runs one command through the system shell and returns the raw status that
// POSIX system() gives (-1 when no shell could be started).
using ShellRunner = std::function<int(const std::string& command)>;

int runShellCommand(const std::string& command);

// Asks dpkg when it exists, then rpm when it exists, even after dpkg said yes.
bool cryptoProPackagesInstalled(const ShellRunner& run = runShellCommand);

}  // namespace Backend

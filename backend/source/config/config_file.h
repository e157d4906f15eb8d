// The two settings kept between runs, and their JSON file.
#pragma once

#include <filesystem>

class ConfigFile {
public:
    bool restoreState = false;  // "restore_state": restore the control mode at the next start
    bool controlMode = false;   // "control_mode"

    // Updates the values from the file. A missing, unreadable or malformed
    // file (a folder in its place included) leaves them as they are; a
    // document that is not an object, or a member that is not a boolean,
    // throws the JSON library's type error.
    void read(const std::filesystem::path& path);

    // Writes both values. The file is replaced atomically: a failed write
    // leaves the previous file whole.
    void write(const std::filesystem::path& path) const;
};

#include "backend/source/config/config_file.h"

#include "backend/log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <ios>
#include <system_error>

namespace {

constexpr char kRestoreStateKey[] = "restore_state";
constexpr char kControlModeKey[] = "control_mode";

}  // namespace

void ConfigFile::read(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::status(path, error)) || error) return;

    std::ifstream stream(path);
    if (!stream.is_open()) {
        Backend::log("Cannot open config.json file.");
        return;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    } catch (const std::ios_base::failure&) {
        // The stream opens but reading fails (a folder, an I/O error): the
        // stream buffer throws whatever the stream's exception mask says.
        Backend::log("Cannot open config.json file.");
        return;
    }
    if (document.is_discarded()) {
        Backend::log("config.json parsing failed.");
        return;
    }
    // value() throws the library's type errors for a non-object document or
    // a non-boolean member; the caller's start-up fails with them.
    restoreState = document.value(kRestoreStateKey, restoreState);
    if (restoreState) controlMode = document.value(kControlModeKey, controlMode);
}

void ConfigFile::write(const std::filesystem::path& path) const {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), error);
    if (error) {
        Backend::log("Cannot create directory for config.json.");
        return;
    }

    nlohmann::json document;
    document[kRestoreStateKey] = restoreState;
    document[kControlModeKey] = controlMode;

    // Write beside the target, then rename over it, so a crash or a full disk
    // never leaves a truncated settings file behind.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream stream(temporary, std::ios::out | std::ios::trunc);
        if (!stream.is_open()) {
            Backend::log("Cannot open config.json for writing.");
            return;
        }
        stream << document.dump(4);
        stream.close();
        if (!stream) {
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        Backend::log("Cannot open config.json for writing.");
    }
}

/*
 * Keeps one ConfigFile in memory, filled once by load at construction from the path configPath
 * builds. The setters change it and write the whole file through save, which, like load, only logs
 * when HOME is unset.
 */
#include "backend/source/config/settings_manager.h"

#include "backend/log.h"

#include <cstdlib>

SettingsManager::SettingsManager() : config_(load()) {}

void SettingsManager::setRestoreState(bool restore) {
    config_.restoreState = restore;
    save();
}

void SettingsManager::setControlMode(bool controlMode) {
    config_.controlMode = controlMode;
    // While restore is off, the mode stays in memory only, and the file keeps the last mode saved.
    if (config_.restoreState) save();
}

ConfigFile SettingsManager::load() const {
    ConfigFile config;
    if (const auto path = configPath()) {
        config.read(*path);
    } else {
        Backend::log("Cannot get config.json path.");
    }
    return config;
}

void SettingsManager::save() const {
    if (const auto path = configPath()) {
        config_.write(*path);
    } else {
        Backend::log("Cannot get config.json path.");
    }
}

std::optional<std::filesystem::path> SettingsManager::configPath() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return std::nullopt;
    return std::filesystem::path(home) / ".config" / "zvcontrolcenter" / "config.json";
}

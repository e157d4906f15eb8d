// The per-user settings: loaded once at construction, saved when they change.
// Used on the GUI thread only.
#pragma once

#include "backend/source/config/config_file.h"

#include <filesystem>
#include <optional>

class SettingsManager {
public:
    SettingsManager();

    bool getRestoreState() const { return config_.restoreState; }
    bool getControlMode() const { return config_.controlMode; }

    // Always saved, together with the current control mode.
    void setRestoreState(bool restore);
    // Saved only while the restore state is on; otherwise kept in memory.
    void setControlMode(bool controlMode);

    ConfigFile load() const;
    void save() const;

    // $HOME/.config/zvcontrolcenter/config.json, or none when HOME is unset.
    static std::optional<std::filesystem::path> configPath();

private:
    ConfigFile config_;
};

// Helpers for tests that drive the backend through its interface functions
// on the token-module stand-in: a fresh state folder and HOME per process,
// the stand-in's tool, hand-made token files and token lookup.
#pragma once

#include "backend/backend_interface.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace interface_test {

// Demo tokens by serial number; PINs as the demo set has them.
inline constexpr std::uint64_t kFlashKey = 0x3A5F0001;
inline constexpr std::uint64_t kNfcCard = 0x3A5F0002;
inline constexpr std::uint64_t kBluetoothKey = 0x3A5F0003;
inline constexpr std::uint64_t kTouchKey = 0x3A5F0004;
inline constexpr std::uint64_t kClassicKey = 0x3A5F0005;
inline constexpr std::uint64_t kNamedKey = 0x3A5F0006;
inline constexpr char kUserPin[] = "12345678";
inline constexpr char kAdminPin[] = "87654321";
inline constexpr char kClassicAdminPin[] = "59260417";

// A temporary folder holding the stand-in's state folder and a HOME, both
// set in the environment for this process; removed with the object.
class Folders {
public:
    Folders();
    ~Folders();
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    const std::filesystem::path& state() const { return state_; }
    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path settingsFile() const { return home_ / ".config" / "zvcontrolcenter" / "config.json"; }

private:
    std::filesystem::path root_;
    std::filesystem::path state_;
    std::filesystem::path home_;
};

// Runs zv-softtoken (beside the test program) on the current state folder.
void tool(const std::vector<std::string>& args);

// Writes token `name` as a copy of token `from` with another serial number,
// changed further by `edit`; the module sees it as a new token.
void cloneToken(const std::string& from, const std::string& name, const std::string& serial,
                const std::function<void(nlohmann::json&)>& edit = {});
// Drops the hardware feature object that describes the token, so loading it fails.
void dropTokenInfoObject(nlohmann::json& token);

// The id of the present token with this serial number; fails the test when none.
Backend::Types::tid_t tokenWithSerial(std::uint64_t serial);

// Waits for the first event that matches, dropping the others.
Backend::Types::TokenEvent waitForEvent(const std::function<bool(const Backend::Types::TokenEvent&)>& matches);

nlohmann::json readJson(const std::filesystem::path& path);
void writeJson(const std::filesystem::path& path, const nlohmann::json& document);

}  // namespace interface_test

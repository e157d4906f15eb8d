/*
 * Support for the interface tests: Folders creates a temporary tree and points the soft-token
 * state directory and HOME into it, removing the tree when destroyed. tool runs the soft-token
 * command-line tool, while readJson, writeJson and cloneToken edit token files in the state
 * directory. cloneToken reads ZV_SOFTTOKEN_DIR, so a Folders must be set up before it.
 * tokenWithSerial and waitForEvent find tokens and events through the backend API.
 */
#include "interface_support.h"

#include "tests/support/softtoken_tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>


namespace interface_test {

namespace fs = std::filesystem;

Folders::Folders() {
    // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/zv-interface-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    state_ = root_ / "state";
    home_ = root_ / "home";
    fs::create_directories(state_);
    fs::create_directories(home_);
    ::setenv("ZV_SOFTTOKEN_DIR", state_.c_str(), 1);
    ::setenv("HOME", home_.c_str(), 1);
}

Folders::~Folders() {
    // The error_code overload reports failure through `ignored` instead of throwing from the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void tool(const std::vector<std::string>& args) {
    // ASSERT_EQ in a void helper returns only from tool; the calling test goes on after a failure.
    ASSERT_EQ(zv_support::runSofttokenTool(args), 0) << "zv-softtoken " << args.front() << " failed";
}

nlohmann::json readJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

void writeJson(const fs::path& path, const nlohmann::json& document) {
    // Renamed into place: the module must never read half a file.
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
    {
        std::ofstream out(temporary);
        out << document.dump(2);
    }
    fs::rename(temporary, path);
}

void cloneToken(const std::string& from, const std::string& name, const std::string& serial,
                const std::function<void(nlohmann::json&)>& edit) {
    const fs::path folder = std::getenv("ZV_SOFTTOKEN_DIR");
    nlohmann::json token = readJson(folder / (from + ".json"));
    token["serial"] = serial;
    // The clone gets the new serial and an empty reader.
    token["reader"] = "";
    if (edit) edit(token);
    writeJson(folder / (name + ".json"), token);
}

void dropTokenInfoObject(nlohmann::json& token) {
    auto& objects = token["objects"];
    // erase returns the next element, so the iterator is advanced only when nothing was erased.
    for (auto object = objects.begin(); object != objects.end();) {
        // value() yields "" when the attribute is absent, so objects without it are kept.
        if (object->at("attributes").value("CKA_HW_FEATURE_TYPE", "") == "CKH_VENDOR_TOKEN_INFO")
            object = objects.erase(object);
        else
            ++object;
    }
}

Backend::Types::tid_t tokenWithSerial(std::uint64_t serial) {
    for (const auto tid : Backend::getTokenList()) {
        try {
            if (Backend::getTokenInfo(tid).serialNumber == serial) return tid;
        } catch (const Backend::TokenErrorException&) {
            // A token that could not be taken in has no information.
        }
    }
    ADD_FAILURE() << "no token with serial " << std::hex << serial;
    // All bits set is returned after the failure has been recorded.
    return ~Backend::Types::tid_t{0};
}

Backend::Types::TokenEvent waitForEvent(const std::function<bool(const Backend::Types::TokenEvent&)>& matches) {
    // No limit: the loop blocks until a matching event arrives, and every event that does not
    // match is dropped.
    for (;;) {
        const Backend::Types::TokenEvent event = Backend::waitForTokenEvent();
        if (matches(event)) return event;
    }
}

}  // namespace interface_test

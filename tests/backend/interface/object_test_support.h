// What the object tests need besides the running backend: commands run in a
// shell (the openssl CLI, OpenSC's pkcs11-tool), the stand-in's fault hooks
// and the token's objects as an independent PKCS#11 client sees them.
#pragma once

#include "backend/backend_interface.h"

#include <nlohmann/json.hpp>

#include <p11-kit/pkcs11.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace interface_test {

// Standard output and error of a shell command; fails the test when the
// command exits non-zero.
std::string shell(const std::string& command);

std::string fileText(const std::filesystem::path& path);

// What a shell command line starts with so that an uninstrumented tool
// (pkcs11-tool) can load our module in a sanitizer build; empty otherwise.
std::string toolEnvironment();

// One object in `pkcs11-tool -O` output.
struct ToolObject {
    std::string kind;    // "Certificate", "Private Key", "Public Key"; hardware features are left out
    std::string id;      // CKA_ID as pkcs11-tool prints it
    std::string access;  // the "Access:" line of keys
    std::string label;
    bool operator==(const ToolObject&) const = default;
};

// The objects of the token with this label, read by pkcs11-tool in its own
// process; with `userPin`, after logging in.
std::vector<ToolObject> toolObjects(const std::string& tokenLabel, const std::string& userPin = {});

// The stand-in's fault hooks in this process's copy of the module.
void failModuleCall(const char* function, unsigned long nth, CK_RV rv);
void resetModuleFaults();

// Takes the token with file `name` out, changes its file with `edit` and puts
// it back; returns its new token id.
Backend::Types::tid_t reinsertToken(const std::string& name, const std::function<void(nlohmann::json&)>& edit);

// Ids and descriptions of a token's objects in list order.
std::vector<Backend::Types::Object> describeObjects(Backend::Types::tid_t tid);

}  // namespace interface_test

/*
 * Shared helpers for the object tests. shell runs a command through popen, collects its combined
 * output and records a test failure on any unsuccessful exit. toolObjects uses it to run
 * pkcs11-tool against the module beside this binary, prefixed by toolEnvironment in sanitizer
 * builds, and parses the printed listing into ToolObject rows. The fault helpers reach functions
 * inside the module already loaded in this process. reinsertToken edits a token's JSON file
 * between a removal and an insertion, waiting on the backend's events.
 */
#include "object_test_support.h"

#include "interface_support.h"

#include "pkcs11/vendor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace interface_test {

namespace fs = std::filesystem;

// The appended 2>&1 puts error output into the returned text; if popen fails, a non-fatal failure
// is recorded and empty text comes back, so callers go on with nothing to parse.
std::string shell(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    // pclose gives a wait status: a command killed by a signal fails this check just like one
    // exiting non-zero, and the output is returned either way.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << output;
    return output;
}

// Binary mode means no newline translation; a missing file just leaves the stream failed, giving
// an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// pkcs11-tool is not instrumented: in a sanitizer build it can load our
// instrumented module only with the sanitizer's runtime preloaded.
#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_init();
// dladdr on this address in toolEnvironment finds the file the sanitizer runtime was loaded from.
void* const sanitizerRuntimeSymbol = reinterpret_cast<void*>(&__asan_init);
const char* const sanitizerOptions = "ASAN_OPTIONS=detect_leaks=0";
#elif defined(__SANITIZE_THREAD__)
extern "C" void __tsan_init();
void* const sanitizerRuntimeSymbol = reinterpret_cast<void*>(&__tsan_init);
const char* const sanitizerOptions = "TSAN_OPTIONS=report_bugs=0";
#else
// With no sanitizer there is nothing to preload, so toolEnvironment returns empty text.
void* const sanitizerRuntimeSymbol = nullptr;
const char* const sanitizerOptions = "";
#endif

// The value of an indented "  name: value" line of pkcs11-tool.
std::optional<std::string> fieldValue(const std::string& line, const std::string& name) {
    const std::string prefix = "  " + name + ":";
    if (!line.starts_with(prefix)) return std::nullopt;
    // Example: name "ID" and line "  ID:     1001" match the prefix "  ID:" and give "1001"; a
    // matching line with nothing after the colon gives an empty string, not nullopt.
    const auto start = line.find_first_not_of(' ', prefix.size());
    return start == std::string::npos ? std::string() : line.substr(start);
}

}  // namespace

std::string toolEnvironment() {
    Dl_info info{};
    // Any failure to name the runtime's file leaves the command unprefixed instead of failing.
    if (sanitizerRuntimeSymbol == nullptr || ::dladdr(sanitizerRuntimeSymbol, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The result ends in a space, ready to go straight in front of the command.
    return "LD_PRELOAD='" + std::string(info.dli_fname) + "' " + sanitizerOptions + " ";
}

std::vector<ToolObject> toolObjects(const std::string& tokenLabel, const std::string& userPin) {
    // /proc/self/exe is this binary; the lib folder under its grandparent folder holds the module.
    const fs::path module =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib" / zorvana::pkcs11::vendor::kModuleFileName;
    std::string command = toolEnvironment() + "pkcs11-tool --module '" + module.string() + "' --token-label '" + tokenLabel + "' -O";
    // With -l and -p pkcs11-tool logs in first, so objects shown only after login are listed too.
    if (!userPin.empty()) command += " -l -p '" + userPin + "'";
    std::istringstream lines(shell(command));

    std::vector<ToolObject> objects;
    bool inObject = false;
    for (std::string line; std::getline(lines, line);) {
        // Any unindented line closes the current object; only headers starting with one of the
        // three kinds open a new one, so indented fields under other sections are skipped.
        if (!line.empty() && line[0] != ' ') {
            inObject = false;
            for (const char* kind : {"Certificate", "Private Key", "Public Key"}) {
                if (line.starts_with(std::string(kind) + " Object")) {
                    ToolObject object;
                    object.kind = kind;
                    objects.push_back(object);
                    inObject = true;
                }
            }
            continue;
        }
        if (!inObject) continue;
        // A field repeated within one object overwrites the earlier value.
        if (const auto id = fieldValue(line, "ID")) objects.back().id = *id;
        if (const auto access = fieldValue(line, "Access")) objects.back().access = *access;
        if (const auto label = fieldValue(line, "label")) objects.back().label = *label;
    }
    return objects;
}

namespace {

// RTLD_NOLOAD gives a handle only when the module is already loaded, so no second copy appears;
// dlclose drops just that extra reference, leaving the module and the found address in place.
void* moduleHook(const char* name) {
    void* module = ::dlopen(zorvana::pkcs11::vendor::kModuleFileName, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr);
    void* hook = module != nullptr ? ::dlsym(module, name) : nullptr;
    if (module != nullptr) ::dlclose(module);
    EXPECT_NE(hook, nullptr) << name;
    return hook;
}

}  // namespace

// The cast type has to match how the module defines the hook; the arguments pass straight through.
void failModuleCall(const char* function, unsigned long nth, CK_RV rv) {
    reinterpret_cast<void (*)(const char*, unsigned long, CK_RV)>(moduleHook("zvst_test_fail_call"))(function, nth, rv);
}

void resetModuleFaults() {
    reinterpret_cast<void (*)()>(moduleHook("zvst_test_reset"))();
}

Backend::Types::tid_t reinsertToken(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    using Type = Backend::Types::TokenEvent::Type;
    const auto presence = [](Type type) {
        return [type](const Backend::Types::TokenEvent& event) { return event.type == type; };
    };
    // The Removed event is awaited before the file changes, so the backend has let go of the token
    // first; the Added event's tid is then the id of the reinserted token.
    tool({"remove", name});
    waitForEvent(presence(Type::Removed));
    // Token files live in the folder ZV_SOFTTOKEN_DIR names, one <name>.json each.
    const fs::path file = fs::path(std::getenv("ZV_SOFTTOKEN_DIR")) / (name + ".json");
    nlohmann::json token = readJson(file);
    edit(token);
    writeJson(file, token);
    tool({"insert", name});
    return waitForEvent(presence(Type::Added)).tid;
}

// An exception from the listing or from any description propagates, so one vanished object fails
// the whole call.
std::vector<Backend::Types::Object> describeObjects(Backend::Types::tid_t tid) {
    std::vector<Backend::Types::Object> objects;
    for (const auto oid : Backend::getObjectList(tid)) objects.push_back(Backend::getObjectInfo(oid));
    return objects;
}

}  // namespace interface_test

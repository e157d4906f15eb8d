// The CryptoAPI stand-in as tests drive it: a configuration file written per
// test, the stand-in's journal of calls and its count of open handles.
#pragma once
#include "tests/support/backend_test_support.h"
#include "tests/support/hex_bytes.h"

#include "backend/source/exceptions.h"
#include "backend/source/providers/implementations/capi_wrapper.h"
#include "backend/source/store_interfaces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cryptopro_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

inline fs::path fixture(const std::string& name) {
    return fs::path(ZV_CAPI_FIXTURES) / name;
}

inline Bytes fileBytes(const fs::path& path) {
    return zv_support::readFile<Bytes>(path);
}

using zv_support::hex;

using zv_support::fromHex;

using zv_support::statusOf;

// The text of the std::exception a call throws; nothing when it throws none.
template <typename Call>
std::optional<std::string> errorOf(Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Writes the stand-in's configuration for one test and reaches its hooks.
// The library stays loaded as long as this object lives.
class CapiStandIn {
public:
    CapiStandIn() : library_(Backend::CapiWrapper::loadLibrary("libcapi10.so")) {
        char folder[] = "/tmp/zv-capi-test.XXXXXX";
        folder_ = ::mkdtemp(folder);
        configure(json::object());
    }
    ~CapiStandIn() {
        ::unsetenv("ZV_CAPI_CONFIG");
        reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    CapiStandIn(const CapiStandIn&) = delete;
    CapiStandIn& operator=(const CapiStandIn&) = delete;

    // Containers and behaviour as the stand-in's README describes; fixture
    // file names are relative to the fixtures folder.
    void configure(json config) {
        const fs::path file = folder_ / "capi.json";
        for (json& container : config["containers"]) {
            for (json& key : container["keys"]) {
                for (const char* field : {"certificate", "publicKey"}) {
                    if (key.contains(field)) key[field] = (fixture(key[field].get<std::string>())).string();
                }
            }
        }
        std::ofstream(file) << config.dump(2);
        ::setenv("ZV_CAPI_CONFIG", file.c_str(), 1);
        reset();
    }

    std::vector<std::string> journal() const {
        std::istringstream lines(library_.get<const char*()>("zv_capi_test_journal")());
        std::vector<std::string> result;
        for (std::string line; std::getline(lines, line);) result.push_back(line);
        return result;
    }
    std::vector<std::string> journalLines(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const std::string& line : journal()) {
            if (line.starts_with(prefix)) result.push_back(line);
        }
        return result;
    }
    int openHandles() const { return library_.get<int()>("zv_capi_test_open_handles")(); }
    void reset() { library_.get<void()>("zv_capi_test_reset")(); }

    const Backend::CapiLibrary& library() const { return library_; }

private:
    Backend::CapiLibrary library_;
    fs::path folder_;
};

// A stand-in dpkg that has `packages`, on PATH for the life of the object:
// alone, or first in front of the PATH the process had.
class StubDpkg {
public:
    explicit StubDpkg(const std::string& packages, bool keepPath = false) {
        char folder[] = "/tmp/zv-stub-dpkg.XXXXXX";
        bin_ = ::mkdtemp(folder);
        fs::create_symlink(fs::path(ZV_PROBE_STUBS) / "package-query", bin_ / "dpkg");
        savedPath_ = ::getenv("PATH");
        const std::string path = keepPath ? bin_.string() + ":" + savedPath_ : bin_.string();
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("ZV_STUB_LOG", (bin_ / "calls.log").c_str(), 1);
        ::setenv("ZV_STUB_DPKG", packages.c_str(), 1);
    }
    ~StubDpkg() {
        ::setenv("PATH", savedPath_.c_str(), 1);
        fs::remove_all(bin_);
    }
    StubDpkg(const StubDpkg&) = delete;
    StubDpkg& operator=(const StubDpkg&) = delete;

private:
    fs::path bin_;
    std::string savedPath_;
};

// A token store that knows serial numbers only.
class SerialTable : public Backend::StoreSerialReader {
public:
    explicit SerialTable(std::map<Backend::Types::tid_t, std::uint64_t> serials) : serials_(std::move(serials)) {}
    std::uint64_t getSerial(Backend::Types::tid_t tid) const override {
        const auto found = serials_.find(tid);
        if (found == serials_.end()) throw Backend::BackendException(Backend::StatusCode::TokenNotPresent);
        return found->second;
    }

private:
    std::map<Backend::Types::tid_t, std::uint64_t> serials_;
};

}  // namespace cryptopro_test

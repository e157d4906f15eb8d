// What the CryptoAPI stand-in knows: the containers of its configuration
// file, the open contexts and keys, the journal of calls that tests read.
#pragma once

#include "backend/source/providers/implementations/capi_api.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace zv_capi {

using namespace Backend::capi;
using Bytes = std::vector<std::uint8_t>;

struct KeyDef {
    DWORD spec = AT_KEYEXCHANGE;
    Bytes certificate;  // empty: no certificate stored with the key
    Bytes blob;         // PUBLICKEYBLOB as CryptExportKey gives it
    DWORD algId = 0;
    DWORD permissions = 0;
    DWORD exportError = 0;  // non-zero: CryptExportKey fails with it
};

struct ContainerDef {
    std::string name;
    std::string uniqueName;
    std::optional<std::string> pin;  // a presented PIN must equal it
    DWORD acquireError = 0;          // non-zero: opening the container fails with it
    std::vector<KeyDef> keys;
};

struct Config {
    bool knowsFilter = true;  // parameter PP_CONTAINER_FILTER
    std::vector<ContainerDef> containers;
};

struct Context {
    bool verify = false;
    std::optional<std::size_t> container;  // index into the configuration
    std::optional<std::regex> filter;
    std::size_t nextEntry = 0;  // enumeration position
};

struct Key {
    KeyDef def;
};

// Reads the file named by ZV_CAPI_CONFIG (none: a CSP without containers).
// Throws std::runtime_error for a file it cannot use.
Config loadConfig();

// A GOST public-key blob for a DER SubjectPublicKeyInfo, and the key
// algorithm id its OBJECT IDENTIFIER stands for (0 when unknown).
Bytes blobFromSubjectPublicKeyInfo(const Bytes& spki, DWORD algId);
DWORD algIdOf(const Bytes& spki);

}  // namespace zv_capi

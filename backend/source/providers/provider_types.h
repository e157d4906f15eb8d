// The records in which providers report objects, and the kinds of provider.
#pragma once

#include "backend/source/parser/import_data.h"
#include "backend/source/providers/object_types.h"

#include <cstdint>
#include <string>

namespace Backend {

// A plain int wherever it is stored (maps, sets, interface records).
enum ProviderType : int {
    Pkcs11 = 0,     // the token's PKCS#11 module: reads and writes, always present
    CryptoPro = 1,  // CryptoPro CSP containers on the token: read only
    MarvoCsp = 2,   // the maker's own CSP: no provider exists, writes to it are refused
};

// An id means something only to the provider that issued it.
using ProviderObjectId = std::uint64_t;

struct ProviderObject {
    // Types 0 and 1: DER of the X.509 certificate; type 2: DER
    // SubjectPublicKeyInfo of the public key.
    Bytes body;
    Types::Object::ObjectType type = Types::Object::ObjectType::CertificateWithKey;
    ProviderObjectId id = 0;

    bool operator==(const ProviderObject&) const = default;
};

// Where a CSP keeps an object.
struct CspContainerInfo {
    std::string containerName;
    std::string cspName;
    std::uint32_t cspType = 0;
    std::uint32_t keySpec = 0;
};

}  // namespace Backend

// The records in which providers report objects.
#pragma once

#include "backend/object_types.h"
#include "backend/provider_types.h"
#include "backend/source/parser/import_data.h"

#include <cstdint>
#include <string>

namespace Backend {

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

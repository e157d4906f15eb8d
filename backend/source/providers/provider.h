// The contract between the object providers and the per-token object cache.
// Providers are called from several threads; calls for one token come one at
// a time, calls for different tokens may overlap.
#pragma once

#include "backend/source/parser/import_data.h"
#include "backend/object_types.h"
#include "backend/source/providers/provider_types.h"
#include "backend/types.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Backend {

class Provider {
public:
    virtual ProviderType getProviderType() const = 0;
    virtual ~Provider() = default;
};

// The PIN passed along is the cached login PIN of the token, valid only
// during the call; empty when none is cached.
class ReadProvider : public virtual Provider {
public:
    // Every object of this storage on the token, each with a fresh id.
    virtual std::vector<ProviderObject> getObjects(Types::tid_t tid, std::string_view pin) = 0;
    // BackendException(ObjectNotFound) for an id this provider never issued.
    virtual Types::ObjectInfoEx getObjectInfoEx(Types::tid_t tid, ProviderObjectId id, std::string_view pin) = 0;
    // Empty for a provider that is no CSP.
    virtual std::optional<CspContainerInfo> getCspContainerInfo(ProviderObjectId id, int keyAlgorithm) = 0;
};

class WriteProvider : public virtual Provider {
public:
    // Removes the object with everything the storage keeps for it.
    virtual void deleteObject(Types::tid_t tid, ProviderObjectId id, std::string_view pin) = 0;
    // The key pair and its certificate as one new object.
    virtual ProviderObject importKeyPair(Types::tid_t tid, const ImportData& data, std::string_view pin,
                                         bool overwrite) = 0;
    // The certificate next to an existing key pair; the flag comes before the PIN here.
    virtual ProviderObject writeCertificate(Types::tid_t tid, const Bytes& certificate, ProviderObjectId id,
                                            bool overwrite, std::string_view pin) = 0;
    // The certificate as a new object on its own.
    virtual ProviderObject importCertificate(Types::tid_t tid, const Bytes& certificate, std::string_view pin,
                                             bool overwrite) = 0;
};

// Both bases derive virtually, so a read-write provider has one Provider part
// and reports one type.
class ReadWriteProvider : public ReadProvider, public WriteProvider {};

}  // namespace Backend

// The object cache of one token: its objects under object ids, each with the
// providers that hold it.
#pragma once

#include "backend/source/object_id.h"
#include "backend/source/providers/provider_types.h"

#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace Backend {

// One cached object, possibly held by several providers.
struct ProviderManagerObject {
    ProviderManagerObject(int providerType, const ProviderObject& object, Bytes keyBits);

    // A provider's report of the same object (same type, same body) adds that
    // provider unless it is listed already; the first id stays. False when it
    // is another object.
    bool addProvider(int providerType, const ProviderObject& object);

    // Whether `other` is covered by this object across the two merge lists:
    // same body, or for a key pair without certificate the same key.
    bool covers(const ProviderManagerObject& other) const;

    Bytes body;  // DER certificate, or DER SubjectPublicKeyInfo for a key pair alone
    Types::Object::ObjectType type;
    Bytes publicKey;                         // key bits, as in ImportData::publicKey
    std::map<int, ProviderObjectId> providerIds;  // never empty
    std::optional<Types::ObjectInfoEx> info;      // filled on first request
};

using ObjectMap = std::map<Types::oid_t, ProviderManagerObject>;

struct TokenRecord {
    // Exclusive for a load and every write, shared for every read.
    std::shared_mutex mutex;
    ObjectMap objects;
    // Readers fill an object's `info` while they share `mutex`.
    std::mutex infoMutex;
};

}  // namespace Backend

// The object cache of one token: its objects under object ids, each with the
// providers that hold it.
#pragma once

#include "backend/object_id.h"
#include "backend/source/providers/provider_types.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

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
};

using ObjectMap = std::map<Types::oid_t, ProviderManagerObject>;

// Readers take the list last published, an immutable snapshot, and never wait
// for a writer; writers (a load, a reload, every write) go one at a time,
// build the new list aside and publish it in one short step. However many
// threads read, a writer finishes in the time its own work takes.
class TokenRecord {
public:
    using Snapshot = std::shared_ptr<const ObjectMap>;

    // The list as last published; waits for the end of the first load.
    Snapshot objects() const;

    // Held by a writer for its whole operation, provider calls included.
    [[nodiscard]] std::unique_lock<std::mutex> lockForWriting() { return std::unique_lock(writeMutex_); }

    // Replaces the list; a reader keeps the list it took. The caller holds the
    // lock for writing.
    void publish(ObjectMap objects);
    // The current list less one object.
    void publishWithout(Types::oid_t oid);

    // Key information of a listed object, kept until the object leaves the list.
    std::optional<Types::ObjectInfoEx> cachedInfo(Types::oid_t oid) const;
    void cacheInfo(Types::oid_t oid, const Types::ObjectInfoEx& info);

private:
    std::mutex writeMutex_;
    // Guards the members below; held only to copy or swap them.
    mutable std::mutex mutex_;
    mutable std::condition_variable firstLoadEnded_;
    Snapshot objects_;  // null until the first load ends
    std::map<Types::oid_t, Types::ObjectInfoEx> infos_;
};

}  // namespace Backend

/*
 * Keeps one token's object list as shared, immutable snapshots, swapped in by publish, together
 * with per-object key information that lives only as long as its object stays listed. A reader
 * calls objects and keeps its snapshot for as long as it likes; a writer builds a whole new map
 * and publishes it. publish also drops cached information for every object id the new list lacks.
 */
#include "backend/source/token_record.h"

#include <utility>

namespace Backend {

using ObjectType = Types::Object::ObjectType;

ProviderManagerObject::ProviderManagerObject(int providerType, const ProviderObject& object, Bytes keyBits)
    : body(object.body), type(object.type), publicKey(std::move(keyBits)), providerIds{{providerType, object.id}} {}

bool ProviderManagerObject::addProvider(int providerType, const ProviderObject& object) {
    // Both type and body must match. emplace leaves an id already listed for that provider in
    // place, and the result is still true.
    if (object.type != type || object.body != body) return false;
    providerIds.emplace(providerType, object.id);
    return true;
}

bool ProviderManagerObject::covers(const ProviderManagerObject& other) const {
    // Same type compares bodies. A CertificateWithKey covers a KeyPair with equal key bits, and
    // any other type by equal body; no other type covers a different type.
    if (type == other.type) return body == other.body;
    if (type != ObjectType::CertificateWithKey) return false;
    if (other.type == ObjectType::KeyPair) return publicKey == other.publicKey;
    return body == other.body;  // a certificate alone
}

TokenRecord::Snapshot TokenRecord::objects() const {
    std::unique_lock lock(mutex_);
    // Blocks until publish has run once; every later call returns at once.
    firstLoadEnded_.wait(lock, [this] { return objects_ != nullptr; });
    return objects_;
}

void TokenRecord::publish(ObjectMap objects) {
    auto published = std::make_shared<const ObjectMap>(std::move(objects));
    Snapshot replaced;  // freed after the lock is released
    {
        std::lock_guard lock(mutex_);
        // The previous snapshot is moved into replaced, so if this held the last reference, the
        // old map is destroyed after mutex_ is released.
        replaced = std::exchange(objects_, published);
        // Information for an object id missing from the new list is erased here, so cachedInfo can
        // never return data for an object that has left.
        std::erase_if(infos_, [&](const auto& entry) { return !published->contains(entry.first); });
    }
    firstLoadEnded_.notify_all();
}

void TokenRecord::publishWithout(Types::oid_t oid) {
    // Copies the whole current map, and like objects it waits for the first load.
    ObjectMap rest = *objects();
    rest.erase(oid);
    publish(std::move(rest));
}

std::optional<Types::ObjectInfoEx> TokenRecord::cachedInfo(Types::oid_t oid) const {
    std::lock_guard lock(mutex_);
    const auto found = infos_.find(oid);
    if (found == infos_.end()) return std::nullopt;
    return found->second;
}

void TokenRecord::cacheInfo(Types::oid_t oid, const Types::ObjectInfoEx& info) {
    // Before the first load objects_ is null, and nothing is cached.
    std::lock_guard lock(mutex_);
    // An object a writer removed meanwhile is not asked for again.
    if (objects_ && objects_->contains(oid)) infos_[oid] = info;
}

}  // namespace Backend

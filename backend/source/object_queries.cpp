// Reading a token's cached objects, exporting and deleting one.
#include "backend/source/cached_pin.h"
#include "backend/source/exceptions.h"
#include "backend/source/provider_manager.h"

namespace Backend {

// Every lookup of a cached object by oid goes through here, so an oid that the token's current map
// lacks surfaces as ObjectNotFound rather than as a container exception.
const ProviderManagerObject& ProviderManager::findObject(const ObjectMap& objects, Types::oid_t oid) {
    const auto found = objects.find(oid);
    if (found == objects.end()) throw BackendException(StatusCode::ObjectNotFound);
    return found->second;
}

// The ids come from the token record's current object map, in the map's key order; no provider is
// asked.
std::vector<Types::oid_t> ProviderManager::getObjectIds(tid_t tid) {
    const auto objects = getTokenRecord(tid)->objects();
    std::vector<Types::oid_t> ids;
    ids.reserve(objects->size());
    for (const auto& entry : *objects) ids.push_back(entry.first);
    return ids;
}

Types::Object ProviderManager::getObjectInfo(Types::oid_t oid) {
    // The token is found from the oid first, then the object in that token's map. The set of
    // provider types holding the object goes to the parser with it; an object held by providers 1
    // and 3 gives {1, 3}.
    const auto objects = getTokenRecord(getTokenIdByObject(oid))->objects();
    const ProviderManagerObject& object = findObject(*objects, oid);
    std::set<int> providerTypes;
    for (const auto& entry : object.providerIds) providerTypes.insert(entry.first);
    return parser_->parse(object, providerTypes);
}

Types::ObjectInfoEx ProviderManager::getObjectInfoEx(Types::oid_t oid) {
    const tid_t tid = getTokenIdByObject(oid);
    const auto record = getTokenRecord(tid);
    const auto objects = record->objects();
    const ProviderManagerObject& object = findObject(*objects, oid);
    // The cache is consulted only after findObject, so an oid no longer in the map raises
    // ObjectNotFound even if its info was cached earlier.
    if (auto cached = record->cachedInfo(oid)) return *cached;
    // The pin is fetched only on a cache miss and released before the result is cached.
    CachedPin pin(*pinStore_, tid, CachedPin::Accept::AnyUser);
    const auto [type, provider] = readProviderOf(object);
    const Types::ObjectInfoEx info = provider->getObjectInfoEx(tid, object.providerIds.at(type), pin.pin());
    pin.release();
    record->cacheInfo(oid, info);
    return info;
}

void ProviderManager::exportObject(Types::oid_t oid, const std::filesystem::path& path, unsigned format,
                                   std::string_view text) {
    const auto objects = getTokenRecord(getTokenIdByObject(oid))->objects();
    parser_->exportToFile(path, static_cast<int>(format), findObject(*objects, oid), text);
}

std::optional<CspContainerInfo> ProviderManager::getCspContainerInfo(Types::oid_t oid, int providerType) {
    const auto objects = getTokenRecord(getTokenIdByObject(oid))->objects();
    const auto found = objects->find(oid);
    // Unlike findObject, a missing oid raises std::out_of_range here; a provider type that does
    // not hold the object, or that has no read provider, also raises out_of_range from at().
    if (found == objects->end()) throw std::out_of_range("object not in the cache");
    const ProviderManagerObject& object = found->second;
    const ProviderObjectId id = object.providerIds.at(providerType);
    const auto& provider = readProviders_.at(providerType);
    return provider->getCspContainerInfo(id, parser_->keyAlgorithm(object));
}

Bytes ProviderManager::getCertificateBody(Types::oid_t oid) {
    const auto objects = getTokenRecord(getTokenIdByObject(oid))->objects();
    const ProviderManagerObject& object = findObject(*objects, oid);
    // A key pair without a certificate yields empty bytes instead of its body.
    if (object.type == ObjectType::KeyPair) return {};
    return object.body;
}

void ProviderManager::deleteObject(Types::oid_t oid) {
    const tid_t tid = getTokenIdByObject(oid);
    const auto record = getTokenRecord(tid);
    // The write lock is taken before the pin and held until the deletion returns.
    const auto writing = record->lockForWriting();
    CachedPin pin(*pinStore_, tid, CachedPin::Accept::AnyUser);
    deleteFromRecord(oid, tid, *record, pin.pin());
}

// Shared by deleteObject and the imports, which already hold the record's write lock and pass the
// pin they fetched.
void ProviderManager::deleteFromRecord(Types::oid_t oid, tid_t tid, TokenRecord& record, std::string_view pin) {
    const auto objects = record.objects();
    const ProviderManagerObject& object = findObject(*objects, oid);
    const auto writer = writeProviderOf(object);
    // An object that no write provider holds cannot be deleted; the error names its read
    // provider's type.
    if (!writer) throwOperationProhibited(readProviderOf(object).first);
    const auto& [type, provider] = *writer;
    provider->deleteObject(tid, object.providerIds.at(type), pin);
    // The oid leaves the record's map only after the provider deleted the object, so a provider
    // failure leaves it listed.
    record.publishWithout(oid);
}

}  // namespace Backend

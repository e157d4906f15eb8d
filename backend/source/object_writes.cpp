// Writing a key pair or a certificate to a token. The new objects are written
// before the objects they replace are removed, so a failed write never loses
// what the token held; every write ends with a reload of the token's objects.
#include "backend/source/cached_pin.h"
#include "backend/source/exceptions.h"
#include "backend/source/provider_manager.h"

namespace Backend {

namespace {

// Collects the oids, in map order, of objects whose type is in `types` and that pass `matches`.
template <typename Matches>
std::vector<Types::oid_t> matchingObjects(const ObjectMap& objects, const std::set<Types::Object::ObjectType>& types,
                                          Matches matches) {
    std::vector<Types::oid_t> ids;
    for (const auto& [oid, object] : objects)
        if (types.contains(object.type) && matches(object)) ids.push_back(oid);
    return ids;
}

}  // namespace

std::vector<Types::oid_t> ProviderManager::getPubkeyMatchingObjects(const ObjectMap& objects, const Bytes& keyBits,
                                                                    const std::set<ObjectType>& types,
                                                                    bool includeReadOnly) const {
    // With includeReadOnly false, only objects held by some write provider count, so read-only
    // copies are neither conflicts nor deleted.
    return matchingObjects(objects, types, [&](const ProviderManagerObject& object) {
        return object.publicKey == keyBits && (includeReadOnly || writeProviderOf(object));
    });
}

std::vector<Types::oid_t> ProviderManager::getBodyMatchingObjects(const ObjectMap& objects, const Bytes& body,
                                                                  const std::set<ObjectType>& types,
                                                                  bool includeReadOnly) const {
    return matchingObjects(objects, types, [&](const ProviderManagerObject& object) {
        return object.body == body && (includeReadOnly || writeProviderOf(object));
    });
}

// importKeyPair with mainType_ as the provider type.
void ProviderManager::importKeyPairDefault(const ImportData& data, tid_t tid, bool overwrite) {
    importKeyPair(data, tid, mainType_, overwrite);
}

void ProviderManager::importKeyPair(const ImportData& data, tid_t tid, int providerType, bool overwrite) {
    const auto record = getTokenRecord(tid);
    const auto writing = record->lockForWriting();
    const auto objects = record->objects();

    // Every writable object with the same public key bits, whether certificate with key,
    // certificate alone or key pair, is replaced by the import.
    const auto replaced = getPubkeyMatchingObjects(
        *objects, data.publicKey, {ObjectType::CertificateWithKey, ObjectType::Certificate, ObjectType::KeyPair},
        false);
    // Without overwrite a writable match stops the import before anything is written; read-only
    // matches never stop it.
    if (!replaced.empty() && !overwrite) throw BackendException(StatusCode::MatchingObjectExist);
    const auto writer = writeProviders_.find(providerType);
    // A provider type without a write provider raises before any pin is fetched.
    if (writer == writeProviders_.end()) throwOperationProhibited(providerType);

    CachedPin pin(*pinStore_, tid, CachedPin::Accept::AnyUser);
    writer->second->importKeyPair(tid, data, pin.pin(), overwrite);
    // Old objects are deleted only after the new key pair was written; if that write throws,
    // nothing is deleted.
    for (const Types::oid_t oid : replaced) deleteFromRecord(oid, tid, *record, pin.pin());
    pin.release();

    // The reload draws a fresh oid for every object of the token, so oids held before the import
    // no longer match.
    record->publish(loadObjects(tid));
}

void ProviderManager::importCertificate(const ImportData& data, tid_t tid, bool overwrite) {
    const auto record = getTokenRecord(tid);
    const auto writing = record->lockForWriting();
    const auto objects = record->objects();

    // Read-only owners count here: a certificate for a key already on the token goes to the key's
    // holder, not to the main provider.
    const auto keyOwners = getPubkeyMatchingObjects(*objects, data.publicKey,
                                                    {ObjectType::CertificateWithKey, ObjectType::KeyPair}, true);
    // No key pair has this public key, so the certificate is stored alone through mainProvider_,
    // replacing writable certificates with an identical body.
    if (keyOwners.empty()) {
        const auto sameCertificates =
            getBodyMatchingObjects(*objects, data.certificate, {ObjectType::Certificate}, false);
        if (!sameCertificates.empty() && !overwrite) throw BackendException(StatusCode::MatchingObjectExist);
        CachedPin pin(*pinStore_, tid, CachedPin::Accept::AnyUser);
        mainProvider_->importCertificate(tid, data.certificate, pin.pin(), overwrite);
        for (const Types::oid_t oid : sameCertificates) deleteFromRecord(oid, tid, *record, pin.pin());
    } else {
        // With several owners, only the first in oid order receives the certificate.
        const ProviderManagerObject& owner = objects->at(keyOwners.front());
        const auto writer = writeProviderOf(owner);
        // A key held only by read providers makes the import fail, naming the read provider's
        // type.
        if (!writer) throwOperationProhibited(readProviderOf(owner).first);
        const auto& [type, provider] = *writer;
        CachedPin pin(*pinStore_, tid, CachedPin::Accept::AnyUser);
        // The provider refuses with MatchingObjectExist when the key pair has
        // a certificate and `overwrite` is not set.
        provider->writeCertificate(tid, data.certificate, owner.providerIds.at(type), overwrite, pin.pin());
    }

    // Both branches end with a reload, which gives the written certificate and its key pair new
    // oids.
    record->publish(loadObjects(tid));
}

}  // namespace Backend

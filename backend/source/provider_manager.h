// The object cache: owns the object providers and keeps, for every present
// token, the certificates and key pairs the providers report, each under a
// process-wide object id. A token's objects are loaded by a detached loader
// thread when the token is added; queries on that token wait for the load.
//
// Lock order: records lock, one token record's lock for writing, the loaders'
// gate, the token's PIN record lock. Readers hold none of them while they
// read a token's objects (TokenRecord).
#pragma once

#include "backend/object_id.h"
#include "backend/source/parser/object_parser_interface.h"
#include "backend/source/providers/provider.h"
#include "backend/source/store_interfaces.h"
#include "backend/source/token_record.h"
#include "backend/types.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

namespace Backend {

class ProviderManager {
public:
    using tid_t = Types::tid_t;
    using ObjectType = Types::Object::ObjectType;

    // Takes ownership of every provider in the ranges; empty entries are
    // skipped, and a later provider of a type already registered replaces
    // the earlier one.
    ProviderManager(std::unique_ptr<ReadWriteProvider> mainProvider,
                    std::span<std::unique_ptr<ReadWriteProvider>> writeProviders,
                    std::span<std::unique_ptr<ReadProvider>> readProviders, std::shared_ptr<TokenPinStore> pinStore,
                    std::shared_ptr<InvalidTokenStore> invalidTokenStore, std::unique_ptr<ObjectParserInterface> parser);
    // Stops loading first, so no loader is inside the manager when it goes.
    ~ProviderManager();
    ProviderManager(const ProviderManager&) = delete;
    ProviderManager& operator=(const ProviderManager&) = delete;

    // Waits for running loads and turns loading off for good: a loader that
    // starts later loads nothing.
    void stopLoading();

    // The Dispatcher's handlers; they refer to this manager.
    std::function<bool(Types::TokenEvent)> makeTokenEventHandler();
    std::function<void(unsigned long)> makeInvalidTokenHandler();

    // A new empty record, filled by a detached loader; returns once the
    // loader holds the record's lock for writing; queries wait for its list.
    bool addTokenRecord(tid_t tid);
    // Does not wait for a load: the loader finishes into the dropped record.
    bool removeTokenRecord(tid_t tid);

    // The provider types registered for reading.
    std::set<int> getProviderTypes() const;

    // Both BackendException(TokenNotPresent) for a token without a record.
    // Readers see the old list until the new one is there.
    void clearObjectCache(tid_t tid);
    // On failure the record keeps what it held.
    void reloadObjects(tid_t tid);

    // Queries and deletion. An object id no record holds is ObjectNotFound.
    std::vector<Types::oid_t> getObjectIds(tid_t tid);
    tid_t getTokenIdByObject(Types::oid_t oid);
    Types::Object getObjectInfo(Types::oid_t oid);
    // Asks a provider once per object and load.
    Types::ObjectInfoEx getObjectInfoEx(Types::oid_t oid);
    void exportObject(Types::oid_t oid, const std::filesystem::path& path, unsigned format, std::string_view text);
    // Erases the object from the cache; the other objects keep their ids.
    void deleteObject(Types::oid_t oid);
    std::optional<CspContainerInfo> getCspContainerInfo(Types::oid_t oid, int providerType);
    // Empty for a key pair without certificate.
    Bytes getCertificateBody(Types::oid_t oid);

    // Writes; each reloads the token's objects, so object ids change.
    // MatchingObjectExist when the token holds the key or certificate already
    // and `overwrite` is not set. New objects are written before the objects
    // they replace are removed.
    void importKeyPair(const ImportData& data, tid_t tid, int providerType, bool overwrite);
    void importKeyPairDefault(const ImportData& data, tid_t tid, bool overwrite);
    void importCertificate(const ImportData& data, tid_t tid, bool overwrite);

private:
    // The loaders' lock and switch. Loaders share it with the manager so a
    // loader started during shutdown can look at it after the manager is gone.
    struct LoadGate {
        std::shared_mutex mutex;  // shared by each loader for its whole load
        bool loading = true;
    };

    static void runLoader(std::shared_ptr<LoadGate> gate, ProviderManager* manager, std::shared_ptr<TokenRecord> record,
                          tid_t tid, std::promise<void> started);
    // The objects of a newly added token; nothing for a broken one.
    ObjectMap loadNewToken(tid_t tid);

    std::shared_ptr<TokenRecord> getTokenRecord(tid_t tid);
    // A fresh map of the token's objects under new ids; the caller holds the
    // record's lock for writing.
    ObjectMap loadObjects(tid_t tid);

    // The provider to read or write an object through, by its provider types.
    std::pair<int, std::shared_ptr<ReadProvider>> readProviderOf(const ProviderManagerObject& object) const;
    std::optional<std::pair<int, std::shared_ptr<WriteProvider>>> writeProviderOf(
        const ProviderManagerObject& object) const;
    [[noreturn]] static void throwOperationProhibited(int providerType);

    // ObjectNotFound when the map does not hold the id.
    static const ProviderManagerObject& findObject(const ObjectMap& objects, Types::oid_t oid);
    void deleteFromRecord(Types::oid_t oid, tid_t tid, TokenRecord& record, std::string_view pin);
    std::vector<Types::oid_t> getPubkeyMatchingObjects(const ObjectMap& objects, const Bytes& keyBits,
                                                       const std::set<ObjectType>& types, bool includeReadOnly) const;
    std::vector<Types::oid_t> getBodyMatchingObjects(const ObjectMap& objects, const Bytes& body,
                                                     const std::set<ObjectType>& types, bool includeReadOnly) const;

    std::shared_ptr<TokenPinStore> pinStore_;
    std::shared_ptr<InvalidTokenStore> invalidTokenStore_;
    std::unique_ptr<ObjectParserInterface> parser_;
    std::shared_ptr<LoadGate> gate_ = std::make_shared<LoadGate>();
    // Held only to look a record up or to change the map.
    std::mutex recordsMutex_;
    std::map<tid_t, std::shared_ptr<TokenRecord>> records_;
    std::shared_ptr<ReadWriteProvider> mainProvider_;
    std::map<int, std::shared_ptr<WriteProvider>> writeProviders_;
    std::map<int, std::shared_ptr<ReadProvider>> readProviders_;
    std::atomic<Types::oid_t> nextObjectId_{0};
    int mainType_ = 0;
};

}  // namespace Backend

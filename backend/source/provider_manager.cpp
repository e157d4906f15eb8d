/*
 * Keeps the registered providers and one TokenRecord per present token. Token events arrive
 * through the handlers, and an added token gets a fresh record and a detached loader. The loader
 * locks the record for writing, then takes the shared gate shared, tells addTokenRecord through a
 * promise that it holds the record, loads through loadNewToken and publishes the map. stopLoading
 * takes the gate exclusively, so it waits for running loaders before switching loading off.
 * Records are looked up under recordsMutex_ and used after it is released.
 */
#include "backend/source/provider_manager.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "pkcs11/scope_guard.h"

#include <openssl/crypto.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace Backend {

// Write providers are also registered for reading. The read-only range comes last, so a read-only
// provider of a type already present replaces it for reading only.
ProviderManager::ProviderManager(std::unique_ptr<ReadWriteProvider> mainProvider,
                                 std::span<std::unique_ptr<ReadWriteProvider>> writeProviders,
                                 std::span<std::unique_ptr<ReadProvider>> readProviders,
                                 std::shared_ptr<TokenPinStore> pinStore,
                                 std::shared_ptr<InvalidTokenStore> invalidTokenStore,
                                 std::unique_ptr<ObjectParserInterface> parser)
    : pinStore_(std::move(pinStore)),
      invalidTokenStore_(std::move(invalidTokenStore)),
      parser_(std::move(parser)),
      mainProvider_(std::move(mainProvider)) {
    mainType_ = mainProvider_->getProviderType();
    writeProviders_[mainType_] = mainProvider_;
    readProviders_[mainType_] = mainProvider_;
    for (auto& provider : writeProviders) {
        if (!provider) continue;
        // Moving out of the span leaves the caller's entries empty.
        std::shared_ptr<ReadWriteProvider> shared = std::move(provider);
        const int type = shared->getProviderType();
        writeProviders_[type] = shared;
        readProviders_[type] = shared;
    }
    for (auto& provider : readProviders) {
        if (!provider) continue;
        std::shared_ptr<ReadProvider> shared = std::move(provider);
        readProviders_[shared->getProviderType()] = shared;
    }
}

ProviderManager::~ProviderManager() {
    stopLoading();
}

void ProviderManager::stopLoading() {
    // Loaders hold the gate shared for their whole load, so this exclusive lock returns only once
    // all running loaders have finished.
    std::unique_lock lock(gate_->mutex);
    gate_->loading = false;
}

std::function<bool(Types::TokenEvent)> ProviderManager::makeTokenEventHandler() {
    return [this](Types::TokenEvent event) {
        // Every event that is not Removed adds a record. Adding a token that already has a record
        // replaces it, and its loader finishes into the dropped record.
        return event.type == Types::TokenEvent::Type::Removed ? removeTokenRecord(event.tid) : addTokenRecord(event.tid);
    };
}

std::function<void(unsigned long)> ProviderManager::makeInvalidTokenHandler() {
    return [this](unsigned long tid) { removeTokenRecord(tid); };
}

bool ProviderManager::addTokenRecord(tid_t tid) {
    // Held until the loader holds the record, so nobody writes to it first.
    std::lock_guard lock(recordsMutex_);
    auto record = std::make_shared<TokenRecord>();
    records_[tid] = record;
    // The hand-over lives in the promise's shared state, not on this stack,
    // which may be gone by the time the loader has finished signalling.
    std::promise<void> started;
    std::future<void> loaderHoldsRecord = started.get_future();
    try {
        // The gate goes to the loader as a shared_ptr so it outlives the manager, whereas `this`
        // is a raw pointer guarded by the gate's flag.
        std::thread(runLoader, gate_, this, record, tid, std::move(started)).detach();
    } catch (...) {
        // No loader: the token lists nothing rather than keep its readers waiting.
        record->publish({});
        // The loader never started, so the wait below is skipped and no set_value will ever come.
        throw;
    }
    loaderHoldsRecord.wait();
    return true;
}

void ProviderManager::runLoader(std::shared_ptr<LoadGate> gate, ProviderManager* manager,
                                std::shared_ptr<TokenRecord> record, tid_t tid, std::promise<void> started) {
    // The write lock is taken before signalling, so any query made after addTokenRecord returns
    // waits for this load. The record lock comes before the gate, in the file's lock order.
    const auto writing = record->lockForWriting();
    std::shared_lock gateLock(gate->mutex);
    // From here on queries on this token wait for the load.
    started.set_value();
    // Stays empty when loading is stopped or the load throws. Publishing it anyway releases
    // waiting readers.
    ObjectMap loaded;
    // Stopped: the manager may be gone already; touch nothing of it.
    if (gate->loading) {
        try {
            loaded = manager->loadNewToken(tid);
        } catch (const std::exception& e) {
            log(e.what());
        } catch (...) {
            log("Something strange happened");
        }
        // While the stop still waits for this loader: a thread that ends after
        // OpenSSL's clean-up must hold nothing of OpenSSL's.
        OPENSSL_thread_stop();
    }
    // Logged before the list is published, so whoever sees the load's end
    // sees its failure too.
    record->publish(std::move(loaded));
}

ObjectMap ProviderManager::loadNewToken(tid_t tid) {
    if (!invalidTokenStore_->isValid(tid)) {
        log("Can't load objects because of broken token");
        return {};
    }
    // The guard's callback marks the token invalid in the store. A token marked invalid gets an
    // empty map from the check above.
    ScopeFailureGuard markInvalid([this, tid] { invalidTokenStore_->markInvalid(tid); });
    return loadObjects(tid);
}

bool ProviderManager::removeTokenRecord(tid_t tid) {
    std::lock_guard lock(recordsMutex_);
    // Erasing an absent token does nothing and still returns true.
    records_.erase(tid);
    return true;
}

std::set<int> ProviderManager::getProviderTypes() const {
    std::set<int> types;
    for (const auto& entry : readProviders_) types.insert(entry.first);
    return types;
}

std::shared_ptr<TokenRecord> ProviderManager::getTokenRecord(tid_t tid) {
    std::lock_guard lock(recordsMutex_);
    const auto found = records_.find(tid);
    if (found == records_.end()) throw BackendException(StatusCode::TokenNotPresent);
    return found->second;
}

ProviderManager::tid_t ProviderManager::getTokenIdByObject(Types::oid_t oid) {
    // Copied so that waiting on a loading token does not hold recordsMutex_, which addTokenRecord
    // and removeTokenRecord need.
    std::vector<std::pair<tid_t, std::shared_ptr<TokenRecord>>> records;
    {
        std::lock_guard lock(recordsMutex_);
        records.assign(records_.begin(), records_.end());
    }
    // A token that is loading is waited for, in token id order.
    for (const auto& [tid, record] : records)
        if (record->objects()->contains(oid)) return tid;
    throw BackendException(StatusCode::ObjectNotFound);
}

void ProviderManager::clearObjectCache(tid_t tid) {
    const auto record = getTokenRecord(tid);
    // Serialises the clear with a running loader and with reloadObjects on the same record.
    const auto writing = record->lockForWriting();
    record->publish({});
}

void ProviderManager::reloadObjects(tid_t tid) {
    const auto record = getTokenRecord(tid);
    const auto writing = record->lockForWriting();
    record->publish(loadObjects(tid));
}

std::pair<int, std::shared_ptr<ReadProvider>> ProviderManager::readProviderOf(const ProviderManagerObject& object) const {
    // The main provider wins whenever the object lists its type. Otherwise the first listed type
    // with a registered read provider is used, and an object with none throws bad_optional_access.
    if (object.providerIds.contains(mainType_)) return {mainType_, readProviders_.at(mainType_)};
    for (const auto& [type, id] : object.providerIds)
        if (const auto provider = readProviders_.find(type); provider != readProviders_.end()) return *provider;
    throw std::bad_optional_access();
}

std::optional<std::pair<int, std::shared_ptr<WriteProvider>>> ProviderManager::writeProviderOf(
    const ProviderManagerObject& object) const {
    // Returns nullopt rather than throwing, so the caller can choose what a read-only object
    // means.
    if (object.providerIds.contains(mainType_)) return std::pair{mainType_, writeProviders_.at(mainType_)};
    for (const auto& [type, id] : object.providerIds)
        if (const auto provider = writeProviders_.find(type); provider != writeProviders_.end()) return *provider;
    return std::nullopt;
}

void ProviderManager::throwOperationProhibited(int providerType) {
    // Only CryptoPro and MarvoCsp have a prohibited-operation status. Any other type is a logic
    // error.
    switch (providerType) {
    case ProviderType::CryptoPro: throw BackendException(StatusCode::CryptoProOperationProhibited);
    case ProviderType::MarvoCsp: throw BackendException(StatusCode::MarvoCspOperationProhibited);
    default: throw std::logic_error(std::to_string(providerType) + " provider operations must not be prohibited");
    }
}

}  // namespace Backend

#include "backend/source/provider_manager.h"

#include "backend/source/exceptions.h"

#include <mutex>
#include <utility>

namespace Backend {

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

void ProviderManager::stopLoading() {
    std::unique_lock lock(providersMutex_);
    loading_ = false;
}

std::function<bool(Types::TokenEvent)> ProviderManager::makeTokenEventHandler() {
    return [this](Types::TokenEvent event) {
        return event.type == Types::TokenEvent::Type::Removed ? removeTokenRecord(event.tid) : addTokenRecord(event.tid);
    };
}

std::function<void(unsigned long)> ProviderManager::makeInvalidTokenHandler() {
    return [this](unsigned long tid) { removeTokenRecord(tid); };
}

bool ProviderManager::addTokenRecord(tid_t tid) {
    std::unique_lock lock(recordsMutex_);
    records_.insert(tid);
    return true;
}

bool ProviderManager::removeTokenRecord(tid_t tid) {
    std::unique_lock lock(recordsMutex_);
    records_.erase(tid);
    return true;
}

void ProviderManager::requireRecord(tid_t tid) {
    std::shared_lock lock(recordsMutex_);
    if (!records_.contains(tid)) throw BackendException(StatusCode::TokenNotPresent);
}

std::vector<Types::oid_t> ProviderManager::getObjectIds(tid_t tid) {
    requireRecord(tid);
    return {};
}

ProviderManager::tid_t ProviderManager::getTokenIdByObject(Types::oid_t) {
    throw BackendException(StatusCode::ObjectNotFound);
}

Types::Object ProviderManager::getObjectInfo(Types::oid_t oid) {
    getTokenIdByObject(oid);
    throw BackendException(StatusCode::ObjectNotFound);
}

Types::ObjectInfoEx ProviderManager::getObjectInfoEx(Types::oid_t oid) {
    getTokenIdByObject(oid);
    throw BackendException(StatusCode::ObjectNotFound);
}

void ProviderManager::deleteObject(Types::oid_t oid) {
    getTokenIdByObject(oid);
}

void ProviderManager::exportObject(Types::oid_t oid, const std::filesystem::path&, unsigned, std::string_view) {
    getTokenIdByObject(oid);
}

void ProviderManager::clearObjectCache(tid_t tid) {
    requireRecord(tid);
}

void ProviderManager::reloadObjects(tid_t tid) {
    requireRecord(tid);
}

std::set<int> ProviderManager::getProviderTypes() const {
    std::set<int> types;
    for (const auto& entry : readProviders_) types.insert(entry.first);
    return types;
}

}  // namespace Backend

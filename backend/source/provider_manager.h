// The object cache's interface as the backend core uses it. This build keeps
// the providers and one empty record per present token: every object query
// answers as an empty cache does. Loading objects comes with the object
// layer, which replaces these two files.
#pragma once

#include "backend/source/object_id.h"
#include "backend/source/parser/object_parser_interface.h"
#include "backend/source/providers/provider.h"
#include "backend/source/store_interfaces.h"
#include "backend/source/types.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

namespace Backend {

class ProviderManager {
public:
    using tid_t = Types::tid_t;

    // Takes ownership of every provider in the ranges; empty entries are skipped.
    ProviderManager(std::unique_ptr<ReadWriteProvider> mainProvider,
                    std::span<std::unique_ptr<ReadWriteProvider>> writeProviders,
                    std::span<std::unique_ptr<ReadProvider>> readProviders, std::shared_ptr<TokenPinStore> pinStore,
                    std::shared_ptr<InvalidTokenStore> invalidTokenStore, std::unique_ptr<ObjectParserInterface> parser);
    ProviderManager(const ProviderManager&) = delete;
    ProviderManager& operator=(const ProviderManager&) = delete;

    // Waits for running loads and turns loading off for good.
    void stopLoading();

    // The Dispatcher's handlers; they refer to this manager.
    std::function<bool(Types::TokenEvent)> makeTokenEventHandler();
    std::function<void(unsigned long)> makeInvalidTokenHandler();

    bool addTokenRecord(tid_t tid);
    bool removeTokenRecord(tid_t tid);

    // BackendException(TokenNotPresent) for a token without a record.
    std::vector<Types::oid_t> getObjectIds(tid_t tid);
    // The token whose record holds the object; BackendException(ObjectNotFound) when none does.
    tid_t getTokenIdByObject(Types::oid_t oid);
    Types::Object getObjectInfo(Types::oid_t oid);
    Types::ObjectInfoEx getObjectInfoEx(Types::oid_t oid);
    void deleteObject(Types::oid_t oid);
    void exportObject(Types::oid_t oid, const std::filesystem::path& path, unsigned format, std::string_view text);
    void clearObjectCache(tid_t tid);
    void reloadObjects(tid_t tid);

    // The provider types registered for reading.
    std::set<int> getProviderTypes() const;

private:
    void requireRecord(tid_t tid);

    std::shared_ptr<TokenPinStore> pinStore_;
    std::shared_ptr<InvalidTokenStore> invalidTokenStore_;
    std::unique_ptr<ObjectParserInterface> parser_;
    std::shared_mutex providersMutex_;
    std::shared_mutex recordsMutex_;
    std::set<tid_t> records_;
    std::shared_ptr<ReadWriteProvider> mainProvider_;
    std::map<int, std::shared_ptr<WriteProvider>> writeProviders_;
    std::map<int, std::shared_ptr<ReadProvider>> readProviders_;
    std::atomic<bool> loading_{true};
    int mainType_ = 0;
};

}  // namespace Backend

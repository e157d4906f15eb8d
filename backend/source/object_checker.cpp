// This build finds the token's reader and reports no containers: the card
// scan over PC/SC comes with the object layer, which replaces this file.
#include "backend/source/object_checker.h"

#include "backend/source/application.h"
#include "backend/source/exceptions.h"
#include "backend/source/providers/provider_types.h"

namespace Backend {

bool CryptoProObjectChecker::check(Types::tid_t tid) {
    const auto readerNames = application.storeReaderNameReader().lock();
    if (!readerNames) throw BackendException(StatusCode::NotInitialized);
    readerNames->getReaderName(tid);
    return false;
}

std::shared_ptr<ObjectChecker> createObjectChecker(int providerType) {
    if (providerType == ProviderType::CryptoPro) return std::make_shared<CryptoProObjectChecker>();
    return nullptr;
}

}  // namespace Backend

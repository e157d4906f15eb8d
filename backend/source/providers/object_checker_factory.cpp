// The foreign-object check for CryptoPro CSP containers and the checker
// factory. Replaces backend/source/object_checker.cpp.
#include "backend/source/object_checker.h"

#include "backend/source/application.h"
#include "backend/source/exceptions.h"
#include "backend/source/providers/implementations/cryptopro_object_checker.h"
#include "backend/source/providers/provider_types.h"

namespace Backend {

// Each call loads the PC/SC library and opens a new context, so the SCardContext constructor
// throws PcscdNotPresent when no context can be had. Once the reader-name store is gone, the call
// throws NotInitialized before any card is asked.
bool CryptoProObjectChecker::check(Types::tid_t tid) {
    const PcscLibrary pcsc;
    const SCardContext context(pcsc.api());
    const auto readerNames = application.storeReaderNameReader().lock();
    if (!readerNames) throw BackendException(StatusCode::NotInitialized);
    return cardHoldsContainerFiles(context, readerNames->getReaderName(tid));
}

// Only the CryptoPro type has a checker; any other type gets null.
std::shared_ptr<ObjectChecker> createObjectChecker(int providerType) {
    if (providerType == ProviderType::CryptoPro) return std::make_shared<CryptoProObjectChecker>();
    return nullptr;
}

}  // namespace Backend

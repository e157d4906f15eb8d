#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"

#include "pkcs11/exceptions.h"
#include "pkcs11/pkcs11.h"
#include "pkcs11/token.h"

#include <stdexcept>

namespace Backend {

namespace p11 = zorvana::pkcs11;

std::atomic<ProviderObjectId> PkcsProvider::nextId_{0};

PkcsProvider::PkcsProvider(std::shared_ptr<p11::Pkcs11> pkcs11, std::shared_ptr<StoreSerialReader> serialReader)
    : pkcs11_(std::move(pkcs11)), serialReader_(std::move(serialReader)) {}

ProviderType PkcsProvider::getProviderType() const {
    return ProviderType::Pkcs11;
}

std::optional<CspContainerInfo> PkcsProvider::getCspContainerInfo(ProviderObjectId, int) {
    return std::nullopt;
}

std::shared_ptr<p11::Token> PkcsProvider::getToken(Types::tid_t tid) {
    {
        std::lock_guard lock(mapsMutex_);
        if (const auto cached = tokenCache_.find(tid); cached != tokenCache_.end()) {
            // An invalidated token was removed: look again, it may be back in a slot.
            if (auto token = cached->second.lock(); token && token->isValid()) return token;
            tokenCache_.erase(cached);
        }
    }

    auto token = findTokenBySerial(serialReader_->getSerial(tid));
    if (!token) throw BackendException(StatusCode::TokenNotPresent);
    std::lock_guard lock(mapsMutex_);
    tokenCache_[tid] = token;
    return token;
}

std::shared_ptr<p11::Token> PkcsProvider::findTokenBySerial(std::uint64_t serial) const {
    for (const auto& slot : pkcs11_->getSlots(true)) {
        auto token = slot->getToken();
        if (!token) continue;  // removed since the slot list was taken
        try {
            // Read the way the serial was read when the token was added.
            if (std::stoull(token->getSerialNumber(), nullptr, 16) == serial) return token;
        } catch (const std::invalid_argument&) {
            // A serial that is not hexadecimal belongs to no token id; the
            // other slots are still looked at.
        } catch (const std::out_of_range&) {
        } catch (const p11::TokenNotPresentException&) {
        }
    }
    return nullptr;
}

ProviderObjectId PkcsProvider::issueId(const Bytes& ckaId, const Bytes& body, Types::Object::ObjectType type,
                                       bool sharesCkaId) {
    const ProviderObjectId id = nextId_.fetch_add(1);
    std::lock_guard lock(mapsMutex_);
    objectIds_[id] = ckaId;
    // Told apart from its neighbours by its contents.
    if (sharesCkaId || ckaId.empty()) sharingCkaId_[id] = ProviderObject{body, type, id};
    return id;
}

std::optional<ProviderObject> PkcsProvider::objectSharingCkaId(ProviderObjectId id) const {
    std::lock_guard lock(mapsMutex_);
    const auto found = sharingCkaId_.find(id);
    if (found == sharingCkaId_.end()) return std::nullopt;
    return found->second;
}

Bytes PkcsProvider::ckaIdOf(ProviderObjectId id) const {
    std::lock_guard lock(mapsMutex_);
    const auto found = objectIds_.find(id);
    if (found == objectIds_.end()) throw BackendException(StatusCode::ObjectNotFound);
    return found->second;
}

}  // namespace Backend

/*
 * Keeps the map from token id to Token and reacts to the Dispatcher's Added and Removed events.
 * Adding resolves the id to a slot, writes the token's serial and reader name to the Store, and
 * creates a PinRecord. It then builds a Token whose callbacks raise InfoUpdated and
 * LoginStateChanged through eventCallback_. Removing drops both the Token and its PinRecord, and
 * every map change runs under the manager's exclusive lock.
 */
#include "backend/source/token_manager.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "pkcs11/pkcs11.h"

#include <mutex>
#include <string>
#include <utility>

namespace Backend {

namespace p11 = zorvana::pkcs11;

TokenManager::TokenManager(p11::Pkcs11& module, std::shared_ptr<TokenStoreWriter> serialWriter,
                           std::shared_ptr<StoreReaderNameWriter> readerNameWriter,
                           std::shared_ptr<StoreSlotIdReader> slotIdReader, std::shared_ptr<TokenPinStore> pinStore)
    : serialWriter_(std::move(serialWriter)),
      readerNameWriter_(std::move(readerNameWriter)),
      slotIdReader_(std::move(slotIdReader)),
      pinStore_(std::move(pinStore)),
      module_(module) {}

std::function<bool(Types::TokenEvent)> TokenManager::getEventHandler() {
    return [this](Types::TokenEvent event) { return onTokenEvent(event); };
}

std::function<void(unsigned long)> TokenManager::getFailEventHandler() {
    return [this](unsigned long tid) { removeToken(tid); };
}

void TokenManager::setEventCallback(std::function<bool(Types::TokenEvent)> callback) {
    eventCallback_ = std::move(callback);
}

// Returns a weak reference: the Token is destroyed once removeToken erases it and no caller still
// holds a locked pointer.
std::weak_ptr<Token> TokenManager::getToken(tid_t tid) {
    std::shared_lock lock(mutex_);
    if (const auto found = tokens_.find(tid); found != tokens_.end()) return found->second;
    log("Token not found");
    throw BackendException(StatusCode::TokenNotPresent);
}

// The id is captured by value, and eventCallback_ is read only when a Token fires the generator,
// which happens under that Token's own lock.
std::function<void()> TokenManager::getInfoUpdateEventGenerator(tid_t tid) {
    return [this, tid] { eventCallback_(Types::TokenEvent{tid, Types::TokenEvent::Type::InfoUpdated}); };
}

std::function<void()> TokenManager::getLoginStateUpdateEventGenerator(tid_t tid) {
    return [this, tid] { eventCallback_(Types::TokenEvent{tid, Types::TokenEvent::Type::LoginStateChanged}); };
}

// Added returns addToken's result; Removed always reports success.
bool TokenManager::onTokenEvent(Types::TokenEvent event) {
    switch (event.type) {
    case Types::TokenEvent::Type::Added:
        return addToken(event.tid);
    case Types::TokenEvent::Type::Removed:
        removeToken(event.tid);
        return true;
    default:
        // Information and login-state events never come through the Dispatcher.
        return true;
    }
}

bool TokenManager::addToken(tid_t tid) {
    std::unique_lock lock(mutex_);
    // An empty or unknown slot is not the token's fault: it leaves as an
    // exception and the id is not marked invalid.
    const std::shared_ptr<p11::Slot> slot = module_.getSlot(slotIdReader_->getSlotId(tid));
    // A slot without a token throws TokenNotPresent before the try, so it is not turned into
    // false.
    std::shared_ptr<p11::Token> token = slot ? slot->getToken() : nullptr;
    if (!token) throw BackendException(StatusCode::TokenNotPresent);

    try {
        // The serial is hexadecimal text, e.g. "1A2B" is stored as 6699; text that is not hex
        // throws, and addToken returns false. The serial and reader name are written even for a
        // repeated announcement.
        serialWriter_->setSerial(tid, std::stoull(token->getSerialNumber(), nullptr, 16));
        readerNameWriter_->setReaderName(tid, token->getReaderName());
        // A repeated announcement of a live token keeps that token and the
        // PIN cached for it.
        if (tokens_.contains(tid)) return true;
        auto onLoginStateChanged = getLoginStateUpdateEventGenerator(tid);
        auto onInfoUpdated = getInfoUpdateEventGenerator(tid);
        std::weak_ptr<PinRecord> pinRecord = pinStore_->createPinRecord(tid);
        tokens_.emplace(tid, createToken(std::move(token), std::move(pinRecord), std::move(onInfoUpdated),
                                         std::move(onLoginStateChanged)));
    } catch (...) {
        // Any failure, including the Token constructor failing to open its session or load its
        // information, is reported as false rather than thrown.
        return false;
    }
    return true;
}

// Erasing an id absent from the map leaves the map as it is; the PIN store is asked to remove the
// record either way.
void TokenManager::removeToken(tid_t tid) {
    std::unique_lock lock(mutex_);
    tokens_.erase(tid);
    pinStore_->removePinRecord(tid);
}

std::unique_ptr<Token> TokenManager::createToken(std::shared_ptr<p11::Token> token, std::weak_ptr<PinRecord> pinRecord,
                                                 std::function<void()> onInfoUpdated,
                                                 std::function<void()> onLoginStateChanged) {
    return std::make_unique<Token>(std::move(token), std::move(pinRecord), std::move(onInfoUpdated),
                                   std::move(onLoginStateChanged));
}

}  // namespace Backend

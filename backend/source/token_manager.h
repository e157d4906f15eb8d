// Owns the backend's Token objects, one per present token it could take in,
// and finds them by token id. The Dispatcher calls it first for every token
// event; every interface call on a token goes through getToken.
#pragma once

#include "backend/source/store_interfaces.h"
#include "backend/source/token.h"
#include "backend/types.h"

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>

namespace zorvana::pkcs11 {
class Pkcs11;
}  // namespace zorvana::pkcs11

namespace Backend {

// Handlers and generators hold a plain pointer to the manager: it lives as
// long as the Application. Lock order: the manager's lock, then the Store's
// and a new token's own lock one at a time; the event queue's mutex last.
class TokenManager {
public:
    using tid_t = Types::tid_t;

    TokenManager(zorvana::pkcs11::Pkcs11& module, std::shared_ptr<TokenStoreWriter> serialWriter,
                 std::shared_ptr<StoreReaderNameWriter> readerNameWriter,
                 std::shared_ptr<StoreSlotIdReader> slotIdReader, std::shared_ptr<TokenPinStore> pinStore);
    TokenManager(const TokenManager&) = delete;
    TokenManager& operator=(const TokenManager&) = delete;

    // The Dispatcher's token-event handler.
    std::function<bool(Types::TokenEvent)> getEventHandler();
    // The Dispatcher's invalid-token handler.
    std::function<void(unsigned long)> getFailEventHandler();
    // Where the tokens' own events go; set once, before any token exists.
    void setEventCallback(std::function<bool(Types::TokenEvent)> callback);

    // BackendException(TokenNotPresent) for an id without a live token.
    std::weak_ptr<Token> getToken(tid_t tid);

    std::function<void()> getInfoUpdateEventGenerator(tid_t tid);
    std::function<void()> getLoginStateUpdateEventGenerator(tid_t tid);

private:
    bool onTokenEvent(Types::TokenEvent event);
    bool addToken(tid_t tid);
    void removeToken(tid_t tid);
    std::unique_ptr<Token> createToken(std::shared_ptr<zorvana::pkcs11::Token> token,
                                       std::weak_ptr<PinRecord> pinRecord, std::function<void()> onInfoUpdated,
                                       std::function<void()> onLoginStateChanged);

    std::shared_ptr<TokenStoreWriter> serialWriter_;
    std::shared_ptr<StoreReaderNameWriter> readerNameWriter_;
    std::shared_ptr<StoreSlotIdReader> slotIdReader_;
    std::shared_ptr<TokenPinStore> pinStore_;
    std::function<bool(Types::TokenEvent)> eventCallback_;
    std::map<tid_t, std::shared_ptr<Token>> tokens_;
    std::shared_mutex mutex_;
    zorvana::pkcs11::Pkcs11& module_;
};

}  // namespace Backend

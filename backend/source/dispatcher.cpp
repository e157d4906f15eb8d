#include "backend/source/dispatcher.h"

#include "backend/source/exceptions.h"

#include <atomic>

namespace Backend {
namespace {

// Process-wide, never reset: a token id is never handed out twice, whichever
// dispatcher hands it out.
std::atomic<Types::tid_t> nextTokenId{0};

}  // namespace

Dispatcher::Dispatcher(std::shared_ptr<TokenStoreWriter> store, std::shared_ptr<zorvana::pkcs11::Pkcs11> module)
    : module_(std::move(module)), store_(std::move(store)) {}

void Dispatcher::connectTokenEventHandlers(const std::vector<TokenEventHandler>& handlers) {
    for (const auto& handler : handlers) tokenEvents_.connect(handler, boost::signals2::at_back);
}

void Dispatcher::connectInvalidTokenHandlers(const std::vector<InvalidTokenHandler>& handlers) {
    for (const auto& handler : handlers) invalidTokens_.connect(handler, boost::signals2::at_back);
}

std::function<void(SlotEvent)> Dispatcher::getEventHandler() {
    return [this](SlotEvent event) { dispatch(event); };
}

Types::tid_t Dispatcher::tokenIdForSlot(unsigned long slotId) {
    auto entry = slotTokens_.find(slotId);
    if (entry == slotTokens_.end()) entry = slotTokens_.emplace(slotId, nextTokenId++).first;
    return entry->second;
}

void Dispatcher::dispatch(SlotEvent event) {
    const auto [slotId, type] = event;
    std::lock_guard lock(mutex_);
    // Before the type check: a slot seen for the first time gets an id even
    // when the event is rejected.
    const Types::tid_t tid = tokenIdForSlot(slotId);
    switch (type) {
    case Types::TokenEvent::Type::Added:
        store_->setSlotId(tid, slotId);
        break;
    case Types::TokenEvent::Type::Removed:
        // The next token in this slot gets a new id.
        slotTokens_.erase(slotId);
        store_->removeToken(tid);
        break;
    default:
        throw BackendException(StatusCode::CriticalError);
    }
    if (!tokenEvents_(Types::TokenEvent{tid, type})) {
        invalidTokens_(tid);
        store_->markInvalid(tid);
    }
}

}  // namespace Backend

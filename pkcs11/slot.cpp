/*
 * Tracks whether a PKCS#11 slot holds a token. The constructor reads the slot information once and
 * creates a shared Token if the token-present flag is set. After that, update creates or drops the
 * Token as new information arrives. token_ is copied and replaced only under tokenMutex_, so a
 * reader always gets either a whole reference or an empty one.
 */
#include "pkcs11/slot.h"

namespace zorvana::pkcs11 {
namespace {

bool tokenPresent(const CK_SLOT_INFO& info) {
    return (info.flags & CKF_TOKEN_PRESENT) != 0;
}

}  // namespace

Slot::Slot(FunctionList& functions, CK_SLOT_ID id) : functions_(&functions), id_(id) {
    CK_SLOT_INFO info{};
    functions_->C_GetSlotInfo(id_, &info);
    if (tokenPresent(info)) token_ = std::make_shared<Token>(*functions_, id_, info);
}

std::shared_ptr<Token> Slot::getToken() const {
    std::lock_guard lock(tokenMutex_);
    return token_;
}

void Slot::update(const CK_SLOT_INFO& info) {
    const bool present = tokenPresent(info);
    std::shared_ptr<Token> current = getToken();
    if (present && !current) {
        auto arrived = std::make_shared<Token>(*functions_, id_, info);
        std::lock_guard lock(tokenMutex_);
        token_ = std::move(arrived);
    } else if (!present && current) {
        // Invalidating first makes every holder of the old shared_ptr see the token as gone, even
        // after the slot drops its own reference.
        current->invalidate();
        std::lock_guard lock(tokenMutex_);
        token_.reset();
    }
}

}  // namespace zorvana::pkcs11

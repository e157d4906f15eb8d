// One PKCS#11 slot and the token currently in it. Made and updated only by
// the module object; the token reference is read from any thread.
#pragma once

#include "pkcs11/function_list.h"
#include "pkcs11/token.h"

#include <memory>
#include <mutex>

namespace zorvana::pkcs11 {

class Slot {
public:
    // Reads the slot information and makes the Token when one is present.
    Slot(FunctionList& functions, CK_SLOT_ID id);
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    CK_SLOT_ID getId() const noexcept { return id_; }
    FunctionList& getFunctions() const noexcept { return *functions_; }
    // Empty while the slot holds no token.
    std::shared_ptr<Token> getToken() const;

    // Brings the token reference in line with fresh slot information: keeps a
    // token still present, makes one that arrived, invalidates and drops one
    // that left.
    void update(const CK_SLOT_INFO& info);

private:
    FunctionList* functions_;
    CK_SLOT_ID id_;
    mutable std::mutex tokenMutex_;  // held only to copy or replace token_
    std::shared_ptr<Token> token_;
};

}  // namespace zorvana::pkcs11

// The loaded token module: its function lists, its initialisation for use
// from several threads, and the table of slots seen so far. Slots, tokens,
// sessions and objects use its function list and must not outlive it.
#pragma once

#include "pkcs11/function_list.h"
#include "pkcs11/slot.h"

#include <memory>
#include <string>
#include <vector>

namespace zorvana::pkcs11 {

class Pkcs11 {
public:
    // `modulePath` goes to the dynamic loader unchanged: a bare file name is
    // found through the loader's own search. Throws with nothing left loaded.
    explicit Pkcs11(const std::string& modulePath);
    Pkcs11(const Pkcs11&) = delete;
    Pkcs11& operator=(const Pkcs11&) = delete;
    ~Pkcs11();

    // Ends the module's use; a pending waitForSlotEvent then fails with
    // CryptokiNotInitializedException.
    void finalize();

    // Empty when the slot was never seen.
    std::shared_ptr<Slot> getSlot(CK_SLOT_ID id) const;
    // Every known slot, or with `tokenPresent` only those holding a token.
    std::vector<std::shared_ptr<Slot>> getSlots(bool tokenPresent) const;
    // Blocks until the module reports a slot event; returns that slot with
    // its token brought up to date.
    std::shared_ptr<Slot> waitForSlotEvent();

    bool isInitialized() const noexcept;
    FunctionList& getFunctions() const noexcept;
    CK_FUNCTION_LIST_PTR getFunctionList() const noexcept;
    void* getExtendedFunctionList() const noexcept;

private:
    struct State;

    void loadModule(const std::string& modulePath);
    void readInitialSlots();

    std::unique_ptr<State> state_;
};

}  // namespace zorvana::pkcs11

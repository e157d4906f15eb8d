// The cached login PIN of one token. Its storage is overwritten before it is
// released, whatever the PIN's length: every PIN gets a heap block of its own
// (never the string's in-object buffer), which the record wipes when the PIN
// is cleared and the allocator wipes again before freeing it.
#pragma once

#include "backend/pin_text.h"
#include "backend/types.h"
#include "backend/wipe_memory.h"

#include <cstddef>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace Backend {

// Sees every block the wiping allocator is about to free, right after its
// wipe. Lets tests inspect released memory; null (the default) disables it.
using WipedBlockObserver = void (*)(const void* block, std::size_t size);
void setWipedBlockObserver(WipedBlockObserver observer) noexcept;

// A copy of a secret in a heap block of its own (never the string's in-object
// buffer), so the allocator wipes it whatever its length. NUL-terminated, as
// OpenSSL takes a password.
PinText wipingCopy(std::string_view text);

// The record's own operations take no lock: its users hold mutex() around
// every use, exclusively to store or clear the PIN.
class PinRecord {
public:
    PinRecord() = default;
    ~PinRecord();
    PinRecord(const PinRecord&) = delete;
    PinRecord& operator=(const PinRecord&) = delete;

    std::shared_mutex& mutex() const noexcept { return mutex_; }

    void setPin(UserType type, std::string_view pin);
    // Forgets the PIN; the storage stays, wiped. The user type is kept.
    void clear() noexcept;

    bool hasPin() const noexcept { return hasPin_; }
    // Both throw BackendException(NotLoggedIn) when no PIN is cached.
    std::string_view pin() const;
    UserType userType() const;

private:
    mutable std::shared_mutex mutex_;
    bool hasPin_ = false;
    UserType userType_ = UserType::User;
    PinText text_;
};

}  // namespace Backend

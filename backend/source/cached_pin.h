// The PIN cached for a token, read under the PIN record's exclusive lock,
// which is held until released (or the object goes).
#pragma once

#include "backend/source/store_interfaces.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace Backend {

class CachedPin {
public:
    enum class Accept { AnyUser, UserOnly };

    // Empty when the token has no live record or nothing is cached (or, with
    // UserOnly, an Admin PIN is). A token the store never knew fails there.
    CachedPin(const TokenPinStore& store, Types::tid_t tid, Accept accept) : record_(store.getPinRecord(tid).lock()) {
        if (!record_) return;
        lock_ = std::unique_lock(record_->mutex());
        if (record_->hasPin() && (accept == Accept::AnyUser || record_->userType() == UserType::User))
            pin_ = record_->pin();
    }

    std::string_view pin() const noexcept { return pin_; }

    void release() noexcept {
        pin_ = {};
        if (lock_.owns_lock()) lock_.unlock();
    }

private:
    std::shared_ptr<PinRecord> record_;
    std::unique_lock<std::shared_mutex> lock_;
    std::string_view pin_;
};

}  // namespace Backend

#include "backend/source/pin_record.h"

#include "backend/source/exceptions.h"

#include <algorithm>
#include <atomic>
#include <string.h>

namespace Backend {
namespace {

std::atomic<WipedBlockObserver> wipedBlockObserver{nullptr};

}  // namespace

void setWipedBlockObserver(WipedBlockObserver observer) noexcept {
    wipedBlockObserver.store(observer);
}

namespace detail {

void wipeReleasedBlock(void* block, std::size_t size) noexcept {
    try {
        wipeMemory(block, size);
    } catch (...) {
        explicit_bzero(block, size);
    }
    if (const auto observer = wipedBlockObserver.load()) observer(block, size);
}

}  // namespace detail

PinRecord::~PinRecord() {
    clear();
}

PinText wipingCopy(std::string_view text) {
    PinText copy;
    copy.reserve(std::max(text.size(), copy.capacity() + 1));
    copy.assign(text.data(), text.size());
    return copy;
}

void PinRecord::setPin(UserType type, std::string_view pin) {
    // The new text gets a heap block of its own, so no copy of a PIN is ever
    // left in a buffer nobody wipes; it is built before the old text is
    // wiped, in case `pin` views that text.
    PinText fresh = wipingCopy(pin);
    clear();
    text_ = std::move(fresh);  // the old block, if any, goes to `fresh` and is wiped when freed
    hasPin_ = true;
    userType_ = type;
}

// The text's block has only ever held this one PIN (setPin gives every PIN a
// block of its own), so its characters are all there is to wipe.
void PinRecord::clear() noexcept {
    wipeMemory(text_.data(), text_.size());
    text_.clear();
    hasPin_ = false;
}

std::string_view PinRecord::pin() const {
    if (!hasPin_) throw BackendException(StatusCode::NotLoggedIn);
    return {text_.data(), text_.size()};
}

UserType PinRecord::userType() const {
    if (!hasPin_) throw BackendException(StatusCode::NotLoggedIn);
    return userType_;
}

}  // namespace Backend

#include "backend/source/pin_record.h"

#include "backend/source/exceptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string.h>
#include <thread>

namespace Backend {
namespace {

std::atomic<WipedBlockObserver> wipedBlockObserver{nullptr};

std::uint64_t threadSeed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint64_t>(nanoseconds) + std::hash<std::thread::id>{}(std::this_thread::get_id());
}

// Makes every byte of the buffer, the in-object one included, part of the
// string so it may be written, overwrites it and empties the string.
void wipeText(PinText& text) noexcept {
    text.resize(text.capacity());  // within capacity: no allocation
    wipeMemory(text.data(), text.size());
    text.clear();
}

}  // namespace

void wipeMemory(void* data, std::size_t size) {
    thread_local std::mt19937_64 generator(threadSeed());
    auto* bytes = static_cast<unsigned char*>(data);
    const std::size_t words = size / sizeof(std::uint64_t);
    std::mt19937_64 wordSource = generator;  // a copy: full words do not advance the thread's generator
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint64_t value = wordSource();
        std::memcpy(bytes + i * sizeof value, &value, sizeof value);
    }
    if (const std::size_t tail = size % sizeof(std::uint64_t); tail != 0) {
        const std::uint64_t value = generator();
        std::memcpy(bytes + words * sizeof value, &value, tail);
    }
    // The memory is about to be freed: keep the optimiser from treating the stores as dead.
    asm volatile("" : : "r"(data) : "memory");
}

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
    wipeText(text_);
}

void PinRecord::setPin(UserType type, std::string_view pin) {
    // The new text gets a heap block of its own (capacity past the in-object
    // buffer), so no copy of a PIN is ever left in a buffer nobody wipes; it
    // is built before the old text is wiped, in case `pin` views that text.
    PinText fresh;
    fresh.reserve(std::max(pin.size(), fresh.capacity() + 1));
    fresh.assign(pin.data(), pin.size());
    wipeText(text_);
    text_ = std::move(fresh);  // the old block, if any, goes to `fresh` and is wiped when freed
    hasPin_ = true;
    userType_ = type;
}

void PinRecord::clear() noexcept {
    wipeText(text_);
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

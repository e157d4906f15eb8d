// Waiting for something another thread does, with a deadline that only
// stops a hung test: reaching it is a failure, never how a case is decided.
#pragma once

#include <chrono>
#include <future>
#include <thread>

namespace zv_support {

// Generous for a loaded machine; a working case returns long before it.
inline constexpr std::chrono::seconds kWaitDeadline{60};

// Polls until the condition holds; false once the deadline has passed.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds deadline = kWaitDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the future is ready within the deadline.
template <typename Future>
bool readyInTime(const Future& future, std::chrono::milliseconds deadline = kWaitDeadline) {
    return future.wait_for(deadline) == std::future_status::ready;
}

}  // namespace zv_support

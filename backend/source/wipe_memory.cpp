#include "backend/wipe_memory.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

namespace Backend {
namespace {

std::uint64_t threadSeed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint64_t>(nanoseconds) + std::hash<std::thread::id>{}(std::this_thread::get_id());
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

}  // namespace Backend

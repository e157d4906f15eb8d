// Text that holds a PIN or password: its storage is overwritten before the
// allocator frees it, whatever the text's length.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Backend {

namespace detail {
// Wipes (zero-filling if the wipe fails) and reports a block about to be freed.
void wipeReleasedBlock(void* block, std::size_t size) noexcept;
}  // namespace detail

template <typename T>
class WipingAllocator {
public:
    using value_type = T;

    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }

    void deallocate(T* block, std::size_t n) noexcept {
        detail::wipeReleasedBlock(block, n * sizeof(T));
        std::allocator<T>{}.deallocate(block, n);
    }

    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

// The string's in-object buffer is not the allocator's: whoever keeps a PIN
// in one wipes that buffer too (PinRecord does).
using PinText = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

}  // namespace Backend

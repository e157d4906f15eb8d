// The one routine that wipes a secret (a PIN, a password) in C++ code: the
// backend's PIN records and the window's secret texts both use it.
#pragma once

#include <cstddef>

namespace Backend {

// Overwrites `size` bytes with pseudo-random data in a way the compiler
// cannot drop as dead stores.
void wipeMemory(void* data, std::size_t size);

}  // namespace Backend

// The harness of the targets that reach OpenSSL: openssl_target.cpp sets
// OpenSSL up once as the program does at backend start (no configuration
// file, the GOST engine the default for everything but random numbers) and
// clears the error queue after every input, so errors a rejected input
// leaves behind do not pile up from run to run. Such a target defines only
// fuzzOne.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv_fuzz {

// One input through the code under test; aborts on a fault.
void fuzzOne(const std::uint8_t* data, std::size_t size);

}  // namespace zv_fuzz

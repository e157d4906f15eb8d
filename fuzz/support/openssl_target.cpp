// libFuzzer's entry points for the targets that reach OpenSSL; see
// openssl_target.h.
#include "fuzz/support/openssl_target.h"

#include "backend/source/parser/der_parser.h"

#include <openssl/err.h>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

// Clears the queue however the input leaves the target.
struct ErrorQueueGuard {
    ErrorQueueGuard() = default;
    ErrorQueueGuard(const ErrorQueueGuard&) = delete;
    ErrorQueueGuard& operator=(const ErrorQueueGuard&) = delete;
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    try {
        Backend::derParser.init();
    } catch (const std::exception& e) {
        std::cerr << "OpenSSL set-up failed: " << e.what() << '\n';
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ErrorQueueGuard clearErrors;
    zv_fuzz::fuzzOne(data, size);
    return 0;
}

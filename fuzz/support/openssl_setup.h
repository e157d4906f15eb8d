// OpenSSL as the program sets it up at backend start: no configuration file,
// the GOST engine as the default for everything but random numbers.
#pragma once

#include "backend/source/parser/der_parser.h"

#include <openssl/err.h>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace zv_fuzz {

inline void setUpOpenssl() {
    try {
        Backend::derParser.init();
    } catch (const std::exception& e) {
        std::cerr << "OpenSSL set-up failed: " << e.what() << '\n';
        std::abort();
    }
}

// Errors a rejected input leaves behind must not pile up from run to run.
struct ErrorQueueGuard {
    ErrorQueueGuard() = default;
    ErrorQueueGuard(const ErrorQueueGuard&) = delete;
    ErrorQueueGuard& operator=(const ErrorQueueGuard&) = delete;
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

}  // namespace zv_fuzz

// A test-only ENGINE offering the engine's ciphers, GOST key methods and
// ASN.1 methods, set as OpenSSL's default for them. OpenSSL finds engine
// ciphers and key methods only through an ENGINE.
#pragma once

#include "tests/support/hex_bytes.h"

#include <openssl/engine.h>

#include <string>
#include <string_view>
#include <vector>

namespace zv_test {

// The engine, made and registered on first use; lives until process exit.
ENGINE *engine();

// Reasons on OpenSSL's error queue, oldest first, as {library, reason}; the
// queue is emptied.
struct QueuedError {
    int lib;
    int reason;
};
std::vector<QueuedError> drain_errors();
// Whether reason was queued in the engine error library; empties the queue.
bool engine_error_queued(int reason);

inline std::vector<unsigned char> hex(std::string_view text) { return zv_support::fromHex(text); }
std::string to_hex(const unsigned char *data, size_t len);
inline std::string to_hex(const std::vector<unsigned char> &v)
{
    return to_hex(v.data(), v.size());
}

} // namespace zv_test

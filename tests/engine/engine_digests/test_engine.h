// A test-only ENGINE offering the engine's digests, the way the engine's own
// bind offers them, plus helpers to read the engine's reasons off the queue.
#pragma once

#include <openssl/engine.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zv_test {

using Bytes = std::vector<uint8_t>;

// Bound once per process (OpenSSL's clean-up is final).
ENGINE *digestsEngine();

// The engine's EVP_MD of nid (fails the test when missing).
const EVP_MD *engineMd(int nid);

// Reason of the newest error when it is in the engine's library, else -1;
// the queue is emptied.
int lastEngineReason();

Bytes pattern(size_t len, uint8_t seed = 1);

}  // namespace zv_test

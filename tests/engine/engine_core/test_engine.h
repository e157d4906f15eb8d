// A test-only ENGINE that offers the engine core's ASN.1 methods for the
// GOST key and MAC NIDs and runs the bind- and init-time steps they need
// (error strings, initialisation lock, EC_KEY_METHOD, crypt holder).
#pragma once

#include <openssl/engine.h>

namespace engine_core_test {

// Creates, registers and initialises the engine once per process and makes
// it the default ASN.1 method provider. Returns it (never null on success).
ENGINE *testEngine();

} // namespace engine_core_test

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "tests/support/hex_bytes.h"

#include <string>
#include <vector>

namespace engine_core_test {

using Bytes = std::vector<unsigned char>;

// A fixture file of data/ read whole.
std::string fixture(const std::string &name);
X509 *loadCert(const std::string &name);
// The PKCS#8 key of a fixture decoded through the ASN.1 methods.
EVP_PKEY *loadKey(const std::string &name);
using zv_support::fromHex;
// Whether the error queue holds reason of lib; clears the queue.
bool popReason(int lib, int reason);

} // namespace engine_core_test

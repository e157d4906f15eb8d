// Independent results from GnuTLS's GOST primitives, and the small helpers the
// tests of this folder share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gostlib/zv_crypt.h"

namespace gostlib_kdf_test {

using Bytes = std::vector<uint8_t>;

Bytes hex(const std::string &text); // spaces ignored
std::string toHex(const Bytes &bytes);
Bytes concat(std::initializer_list<Bytes> parts);

// A library context whose random source is the system's.
struct CtxHolder {
    CtxHolder();
    ~CtxHolder();
    CtxHolder(const CtxHolder &) = delete;
    CtxHolder &operator=(const CtxHolder &) = delete;
    zv_crypt_ctx *ctx = nullptr;
};

namespace peer {
Bytes hmacStreebog256(const Bytes &key, const Bytes &msg);
// KDF_256 (key, label || 0x00 || seed), built from the peer's HMAC.
Bytes kdf256(const Bytes &key, const Bytes &label, const Bytes &seed);
// GOST 28147-89 with the S-boxes of a library algorithm id (16 to 20).
Bytes gost89Cfb(uint32_t alg, const Bytes &key, const Bytes &iv, const Bytes &data);
Bytes gost89Ecb(uint32_t alg, const Bytes &key, const Bytes &data);
// IMIT with the Z S-boxes and a zero initial value.
Bytes imitZ(const Bytes &key, const Bytes &data);
// Magma (32) or Kuznyechik (48).
Bytes omac(uint32_t alg, const Bytes &key, const Bytes &data);
Bytes ctr(uint32_t alg, const Bytes &key, const Bytes &iv, const Bytes &data);
} // namespace peer

} // namespace gostlib_kdf_test

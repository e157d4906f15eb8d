// GOST computations of the module's token mechanisms, done with nettle:
// curves by parameter-set OID, signatures, VKO, the hashes and KDF_TREE.
// Numbers are little-endian byte strings as PKCS#11 GOST keys hold them.
#pragma once

#include "platform/softtoken/attributes.h"

#include <cstddef>

namespace zvst::gost {

// The curves nettle offers; keys on other parameter sets cannot be used.
enum class Curve { None, Gc256b, Gc512a };

// Curve of a CKA_GOSTR3410_PARAMS value (the DER of the parameter-set OID).
Curve curveOf(const Bytes& paramsDer);
// Bytes of one coordinate or of a private key: 32 or 64.
std::size_t coordinateSize(Curve curve);

// Signs a digest of coordinateSize bytes; the signature is s || r, each
// big-endian. False when the private key does not fit the curve.
bool sign(Curve curve, const Bytes& privateKey, const unsigned char* digest, std::size_t digestLength, Bytes& signature);

// The VKO point UKM * d * P as x || y, or empty when the peer key is not a
// point of the curve, the private key is unusable or the UKM is zero.
Bytes vkoPoint(Curve curve, const Bytes& privateKey, const unsigned char* peer, std::size_t peerLength,
               const unsigned char* ukm, std::size_t ukmLength);

Bytes gosthash94cp(const unsigned char* data, std::size_t length);
Bytes streebog256(const unsigned char* data, std::size_t length);
Bytes streebog512(const unsigned char* data, std::size_t length);

// KDF_TREE_GOSTR3411_2012_256 with a one-byte counter: `length` bytes of
// HMAC-Streebog-256 (key, i || label || 0x00 || seed || bits(length)).
Bytes kdfTree256(const Bytes& key, const Bytes& label, const Bytes& seed, std::size_t length);

}  // namespace zvst::gost

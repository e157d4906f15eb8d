// What an import carries from the file to the token: the certificate, the
// key bits that identify its key pair, and the private key when there is one.
#pragma once

#include "backend/source/pin_record.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace Backend {

using Bytes = std::vector<std::uint8_t>;
// Private key numbers: their memory is overwritten when released.
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// Numbers as unsigned big-endian bytes without leading zero bytes.
struct RsaKeyData {
    Bytes modulus;
    Bytes publicExponent;
    SecretBytes prime1;
    SecretBytes prime2;
    SecretBytes exponent1;    // d mod (p - 1)
    SecretBytes exponent2;    // d mod (q - 1)
    SecretBytes coefficient;  // q^-1 mod p
    SecretBytes privateExponent;
};

struct EcKeyData {
    Bytes ecPoint;      // DER OCTET STRING holding the uncompressed point, as CKA_EC_POINT wants it
    SecretBytes value;  // the private value d
    Bytes ecParams;     // DER OBJECT IDENTIFIER of the named curve, as CKA_EC_PARAMS wants it
};

struct ImportData {
    Bytes certificate;  // DER; empty when the source held no certificate
    // The contents of the subjectPublicKey BIT STRING, not the whole
    // SubjectPublicKeyInfo: how key pairs are recognised everywhere.
    Bytes publicKey;
    std::variant<RsaKeyData, EcKeyData, std::monostate> key{std::monostate{}};
};

}  // namespace Backend

// Turning the CSP's GOST public-key blob into a DER SubjectPublicKeyInfo.
// The key bytes are carried as they stand: nothing here needs to understand
// GOST keys.
#include "backend/source/providers/implementations/cryptopro_provider.h"
#include "backend/source/providers/implementations/der_length.h"

#include <array>
#include <span>

namespace Backend {

using namespace capi;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::array<std::uint8_t, 8> kGost2001Oid = {0x06, 0x06, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x13};
constexpr std::array<std::uint8_t, 10> kGost2012_256Oid = {0x06, 0x08, 0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x01, 0x01};
constexpr std::array<std::uint8_t, 10> kGost2012_512Oid = {0x06, 0x08, 0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x01, 0x02};

// The DER OBJECT IDENTIFIER of the key algorithm.
std::span<const std::uint8_t> algorithmOid(DWORD algId) {
    // Bits 9 to 11 give the algorithm type; GOST key types are never 0.
    if (((algId >> 9) & 0x7) == 0) throw CryptoProProvider::Exception("Key type is not gost");
    switch (algId) {
        case CALG_DH_EL_SF:
        case CALG_GR3410EL: return kGost2001Oid;
        case CALG_GR3410_12_256: return kGost2012_256Oid;
        case CALG_GR3410_12_512: return kGost2012_512Oid;
        default: throw CryptoProProvider::Exception("Unknown key type");
    }
}

void appendTlv(Bytes& out, std::uint8_t tag, std::span<const std::uint8_t> first,
               std::span<const std::uint8_t> second = {}) {
    out.push_back(tag);
    appendLength(out, first.size() + second.size());
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
}

}  // namespace

Bytes subjectPublicKeyInfoFromBlob(const Bytes& blob) {
    constexpr std::size_t kLengthOffset = kBlobParametersOffset + 1;
    if (blob.size() <= kLengthOffset) throw CryptoProProvider::Exception("Public key blob is too short");
    const DWORD algId = static_cast<DWORD>(blob[kBlobAlgIdOffset]) | static_cast<DWORD>(blob[kBlobAlgIdOffset + 1]) << 8 |
                        static_cast<DWORD>(blob[kBlobAlgIdOffset + 2]) << 16 |
                        static_cast<DWORD>(blob[kBlobAlgIdOffset + 3]) << 24;
    const std::span<const std::uint8_t> oid = algorithmOid(algId);

    // The parameters: one DER SEQUENCE with a short-form length, then at
    // least one key byte.
    const std::size_t parametersLength = blob[kLengthOffset];
    if (blob[kBlobParametersOffset] != 0x30 || parametersLength >= 0x80)
        throw CryptoProProvider::Exception("Public key parameters are not a DER SEQUENCE");
    const std::size_t keyOffset = kLengthOffset + 1 + parametersLength;
    if (keyOffset >= blob.size()) throw CryptoProProvider::Exception("Public key blob is too short");
    const std::span<const std::uint8_t> parameters(blob.data() + kBlobParametersOffset, keyOffset - kBlobParametersOffset);
    const std::span<const std::uint8_t> key(blob.data() + keyOffset, blob.size() - keyOffset);

    // SEQUENCE { SEQUENCE { OID, parameters }, BIT STRING { 00, OCTET STRING { key } } }
    Bytes algorithm;
    appendTlv(algorithm, 0x30, oid, parameters);
    Bytes keyOctets = {0x00};
    keyOctets.reserve(tlvSize(key.size()) + 1);
    appendTlv(keyOctets, 0x04, key);
    Bytes bitString;
    appendTlv(bitString, 0x03, keyOctets);

    Bytes spki;
    spki.reserve(tlvSize(algorithm.size() + bitString.size()));
    appendTlv(spki, 0x30, algorithm, bitString);
    return spki;
}

}  // namespace Backend

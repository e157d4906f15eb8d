// The engine's GOST key parameters: the parameter SEQUENCE of a key's
// algorithm identifier (parameter set, digest, cipher) for each GOST key
// type and one other, and the 2001 key's bare parameter-set identifier.
//
// Input: one selector byte, then the parameter bytes.
#include "engine/orig/gost_ameth.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/gost_keys.h"
#include "fuzz/support/openssl_target.h"

#include <openssl/x509.h>

namespace {

using AlgorithmHandle = std::unique_ptr<X509_ALGOR, Backend::OsslFree<X509_ALGOR_free>>;

// The selector indexes these four types; one value past the end picks the bare 2001 parameter set
// instead.
constexpr int kKeyTypes[] = {NID_id_GostR3410_2001, NID_id_GostR3410_2012_256, NID_id_GostR3410_2012_512,
                             NID_rsaEncryption};

// Yields NID_undef when the key holds no EC_KEY or no group, so two keys without a curve compare
// equal.
int curveOf(const EVP_PKEY* key) {
    const auto* ec = static_cast<const EC_KEY*>(EVP_PKEY_get0(key));
    const EC_GROUP* group = ec != nullptr ? EC_KEY_get0_group(ec) : nullptr;
    return group != nullptr ? EC_GROUP_get_curve_name(group) : NID_undef;
}

void algorithmParameters(int keyType, std::span<const std::uint8_t> parameters) {
    const AlgorithmHandle algorithm(X509_ALGOR_new());
    // On success X509_ALGOR_set0 takes ownership of sequence, so it is not freed here.
    ASN1_STRING* sequence = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
    if (!algorithm || sequence == nullptr ||
        ASN1_STRING_set(sequence, parameters.data(), static_cast<int>(parameters.size())) != 1 ||
        X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(keyType), V_ASN1_SEQUENCE, sequence) != 1)
        std::abort();
    const Backend::EvpPkeyHandle key(EVP_PKEY_new());
    if (!key) std::abort();
    // Parameters the engine rejects end the run quietly; only accepted ones are checked further.
    if (decode_gost_algor_params(key.get(), algorithm.get()) != 1) return;
    // Accepted parameters must yield a key of exactly the requested type.
    if (EVP_PKEY_get_base_id(key.get()) != keyType) std::abort();

    // Parameters the engine took it writes back, naming the same curve.
    ASN1_STRING* encoded = encode_gost_algor_params(key.get());
    if (encoded == nullptr) std::abort();
    const AlgorithmHandle again(X509_ALGOR_new());
    // encoded passes to again here; the round trip compares only curve names, not digest or cipher
    // choices.
    if (!again || X509_ALGOR_set0(again.get(), OBJ_nid2obj(keyType), V_ASN1_SEQUENCE, encoded) != 1) std::abort();
    const Backend::EvpPkeyHandle decoded(EVP_PKEY_new());
    if (!decoded || decode_gost_algor_params(decoded.get(), again.get()) != 1 ||
        curveOf(decoded.get()) != curveOf(key.get()))
        std::abort();
    zv_fuzz::printKey(key.get(), false);
}

void parameterSet2001(std::span<const std::uint8_t> der) {
    const unsigned char* in = der.data();
    const Backend::EvpPkeyHandle key(
        d2i_KeyParams(NID_id_GostR3410_2001, nullptr, &in, static_cast<long>(der.size())));
    if (!key) return;
    unsigned char* out = nullptr;
    // i2d allocates out; it is freed once the second decode has read it.
    const int length = i2d_KeyParams(key.get(), &out);
    if (length <= 0) std::abort();
    const unsigned char* again = out;
    const Backend::EvpPkeyHandle decoded(d2i_KeyParams(NID_id_GostR3410_2001, nullptr, &again, length));
    OPENSSL_free(out);
    // The re-decoded key must carry parameters equal to the first key's.
    if (!decoded || EVP_PKEY_parameters_eq(key.get(), decoded.get()) != 1) std::abort();
    zv_fuzz::printKey(key.get(), false);
}

}  // namespace

void zv_fuzz::fuzzOne(const std::uint8_t* data, std::size_t size) {
    zv_fuzz::InputReader input(data, size);
    // The modulo folds any byte onto five cases: 7 gives 2, the 2012 512-bit type, and 4 gives the
    // bare 2001 parameter set.
    const std::uint8_t selector = input.byte() % (std::size(kKeyTypes) + 1);
    if (selector == std::size(kKeyTypes))
        parameterSet2001(input.rest());
    else
        algorithmParameters(kKeyTypes[selector], input.rest());
}

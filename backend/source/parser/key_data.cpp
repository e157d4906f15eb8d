/*
 * Turns an RSA or EC private key into the byte layouts of RsaKeyData and EcKeyData. Each number is
 * read by name through the EVP_PKEY parameter interface and converted to unsigned big-endian bytes
 * by detail::bignumBytes. Private numbers go through SecretBignumHandle and SecretBytes, while the
 * public ones land in plain Bytes. For EC keys the curve NID is found first, because both the
 * point conversion and the parameters encoding depend on its group. Every failed step clears the
 * OpenSSL error queue and throws InternalError, so a caller gets either a complete structure or an
 * exception.
 */
#include "backend/source/parser/key_data.h"

#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/ossl_handles.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <array>

namespace Backend {
namespace {

[[noreturn]] void internalError() {
    ERR_clear_error();
    throw BackendException(StatusCode::InternalError);
}

// The number allocated by EVP_PKEY_get_bn_param is wrapped in SecretBignumHandle right away. A
// parameter the key does not hold, such as a CRT factor, is InternalError.
SecretBignumHandle bignumParam(const EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1) internalError();
    return SecretBignumHandle(number);
}

SecretBytes secretParam(const EVP_PKEY* key, const char* name) {
    return detail::bignumBytes<SecretBytes>(bignumParam(key, name).get());
}

// The group name is looked up first as an OpenSSL short name and then as a NIST name such as
// P-256, since the provider may report either form. A name matching neither, or a key with no
// group name, is InternalError.
int curveNid(const EVP_PKEY* key) {
    // Keys with explicit curve parameters have no group name.
    std::array<char, 80> name{};
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name.data(), name.size(), nullptr) != 1)
        internalError();
    int nid = OBJ_sn2nid(name.data());
    if (nid == NID_undef) nid = EC_curve_nist2nid(name.data());
    if (nid == NID_undef) internalError();
    return nid;
}

// Both buffers are sized with a first call that passes a null buffer. The stored encoding is
// parsed into a point on the group and re-encoded uncompressed. For P-256, a 33-byte compressed
// point becomes 65 bytes: 0x04 followed by two 32-byte coordinates.
Bytes uncompressedPoint(const EVP_PKEY* key, const EC_GROUP* group) {
    std::size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &length) != 1) internalError();
    Bytes stored(length);
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, stored.data(), stored.size(), &length) != 1)
        internalError();

    // The key may keep its point compressed; the token wants it uncompressed.
    EcPointHandle point(EC_POINT_new(group));
    if (!point || EC_POINT_oct2point(group, point.get(), stored.data(), length, nullptr) != 1) internalError();
    const std::size_t size = EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr);
    if (size == 0) internalError();
    Bytes octets(size);
    if (EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, octets.data(), size, nullptr) != size)
        internalError();
    return octets;
}

// Wraps the point in a DER OCTET STRING. A 65-byte point becomes 67 bytes: tag 0x04, length 0x41,
// then the point.
Bytes octetStringDer(const Bytes& content) {
    Asn1OctetStringHandle octets(ASN1_OCTET_STRING_new());
    if (!octets || ASN1_OCTET_STRING_set(octets.get(), content.data(), static_cast<int>(content.size())) != 1)
        internalError();
    auto der = encodeDer<ASN1_OCTET_STRING>(i2d_ASN1_OCTET_STRING, octets.get());
    if (!der) internalError();
    return std::move(*der);
}

// ecParams is the DER OBJECT IDENTIFIER of the named curve, never explicit curve parameters.
Bytes curveOidDer(int nid) {
    const ASN1_OBJECT* oid = OBJ_nid2obj(nid);
    if (oid == nullptr) internalError();
    auto der = encodeDer<ASN1_OBJECT>(i2d_ASN1_OBJECT, oid);
    if (!der) internalError();
    return std::move(*der);
}

}  // namespace

// The modulus and public exponent are public and go to plain Bytes. The primes, CRT exponents,
// coefficient and private exponent go through secretParam.
RsaKeyData rsaKeyData(const EVP_PKEY* key) {
    RsaKeyData data;
    data.modulus = detail::bignumBytes<Bytes>(bignumParam(key, OSSL_PKEY_PARAM_RSA_N).get());
    data.publicExponent = detail::bignumBytes<Bytes>(bignumParam(key, OSSL_PKEY_PARAM_RSA_E).get());
    data.prime1 = secretParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
    data.prime2 = secretParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    data.exponent1 = secretParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
    data.exponent2 = secretParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT2);
    data.coefficient = secretParam(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    data.privateExponent = secretParam(key, OSSL_PKEY_PARAM_RSA_D);
    return data;
}

EcKeyData ecKeyData(const EVP_PKEY* key) {
    const int nid = curveNid(key);
    EcGroupHandle group(EC_GROUP_new_by_curve_name(nid));
    if (!group) internalError();

    EcKeyData data;
    data.value = secretParam(key, OSSL_PKEY_PARAM_PRIV_KEY);
    data.ecPoint = octetStringDer(uncompressedPoint(key, group.get()));
    data.ecParams = curveOidDer(nid);
    return data;
}

}  // namespace Backend

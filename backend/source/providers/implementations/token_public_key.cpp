/*
 * Builds an OpenSSL public key from a token's public key object by reading its PKCS#11 attributes.
 * publicKeyFromTokenObject reads the key type and dispatches on it. RSA keys are built from
 * modulus and public exponent, EC keys from the curve named in EcParams and the point in EcPoint,
 * and GOST keys are handed on with the session. The RSA and EC paths each pack their values into
 * an OSSL_PARAM array that keyFromParams turns into an EVP_PKEY. Nearly every failure goes through
 * refuse, which clears the OpenSSL error queue before throwing PkcsProvider::Exception with a
 * fixed text.
 */
#include "backend/source/providers/implementations/token_public_key.h"

#include "backend/source/providers/implementations/pkcs_provider.h"

#include "pkcs11/object.h"
#include "pkcs11/session.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <string>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;

// Clearing the queue leaves no OpenSSL error from this attempt waiting for the thread's next
// OpenSSL call.
[[noreturn]] void refuse(const char* text) {
    ERR_clear_error();
    throw PkcsProvider::Exception(text);
}

// An empty value is as good as none.
template <AttributeType T>
const Bytes* valueOf(const p11::Attributes& attributes) {
    // get<T>() gives null when the token returned no such attribute; a zero-length value is folded
    // into the same null, so callers test only one case.
    const auto* attribute = attributes.get<T>();
    return attribute != nullptr && !attribute->value().empty() ? &attribute->value() : nullptr;
}

// Makes a public-only key of `algorithm`. `failure` is thrown when the context cannot be made or
// either fromdata step fails. The const_cast exists only because EVP_PKEY_fromdata takes a
// non-const array. On success the handle owns the key.
EvpPkeyHandle keyFromParams(const char* algorithm, const OSSL_PARAM* params, const char* failure) {
    EvpPkeyCtxHandle context(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, const_cast<OSSL_PARAM*>(params)) != 1)
        refuse(failure);
    return EvpPkeyHandle(key);
}

EvpPkeyHandle rsaPublicKey(const p11::Object& object) {
    const p11::Attributes attributes = object.getAttributes({AttributeType::Modulus, AttributeType::PublicExponent});
    const Bytes* modulus = valueOf<AttributeType::Modulus>(attributes);
    const Bytes* exponent = valueOf<AttributeType::PublicExponent>(attributes);
    if (modulus == nullptr || exponent == nullptr) refuse("no pubExp or mod");

    // BN_bin2bn reads the bytes as an unsigned big-endian integer, the form PKCS#11 uses; exponent
    // bytes 01 00 01 give 65537.
    const BignumHandle e(BN_bin2bn(exponent->data(), static_cast<int>(exponent->size()), nullptr));
    if (!e) refuse("unable to convert public exponent to BIGNUM*");
    const BignumHandle n(BN_bin2bn(modulus->data(), static_cast<int>(modulus->size()), nullptr));
    if (!n) refuse("unable to convert modulus to BIGNUM*");

    const ParamBuildHandle build(OSSL_PARAM_BLD_new());
    // The builder only references n and e until OSSL_PARAM_BLD_to_param, so both handles must
    // still be alive at that point, as they are here.
    if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        refuse("unable to create empty RSA structure");
    const ParamsHandle params(OSSL_PARAM_BLD_to_param(build.get()));
    if (!params) refuse("unable to create empty RSA structure");
    return keyFromParams("RSA", params.get(), "unable to create EVP_PKEY");
}

// EcParams must be a DER OBJECT IDENTIFIER of a curve OpenSSL knows. Explicit curve parameters,
// bad DER or an unknown OID all end as NID_undef and are refused. d2i advances `in`, so a copy of
// the data pointer is passed.
int curveOf(const Bytes& ecParams) {
    const unsigned char* in = ecParams.data();
    const Asn1ObjectHandle oid(d2i_ASN1_OBJECT(nullptr, &in, static_cast<long>(ecParams.size())));
    const int nid = oid ? OBJ_obj2nid(oid.get()) : NID_undef;
    if (nid == NID_undef) refuse("unable to convert EC parameters");
    return nid;
}

// The point from its DER OCTET STRING, checked to lie on the curve and
// encoded uncompressed.
Bytes curvePoint(const EC_GROUP* group, const Bytes& ecPoint) {
    // Only the content of the OCTET STRING is parsed as the point, in any encoding
    // EC_POINT_oct2point accepts, compressed or not.
    const unsigned char* in = ecPoint.data();
    const Asn1OctetStringHandle octets(d2i_ASN1_OCTET_STRING(nullptr, &in, static_cast<long>(ecPoint.size())));
    if (!octets) refuse("Can't strip der encoded EC point");

    const EcPointHandle point(EC_POINT_new(group));
    if (!point) refuse("unable to create EC point");
    if (EC_POINT_oct2point(group, point.get(), ASN1_STRING_get0_data(octets.get()),
                           static_cast<std::size_t>(ASN1_STRING_length(octets.get())), nullptr) != 1)
        refuse("Can't convert pkcs ec point to the ossl one");

    // The first call, given no buffer, returns the needed length; for a P-256 point that is 65
    // bytes, 0x04 plus two 32-byte coordinates. The second call must write exactly that many
    // bytes. A length of 0 means failure.
    const std::size_t size = EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr);
    Bytes encoded(size);
    if (size == 0 || EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(), size,
                                        nullptr) != size)
        refuse("Can't convert pkcs ec point to the ossl one");
    return encoded;
}

EvpPkeyHandle ecPublicKey(const p11::Object& object) {
    const p11::Attributes attributes = object.getAttributes({AttributeType::EcParams, AttributeType::EcPoint});
    const Bytes* ecParams = valueOf<AttributeType::EcParams>(attributes);
    const Bytes* ecPoint = valueOf<AttributeType::EcPoint>(attributes);
    if (ecParams == nullptr || ecPoint == nullptr) refuse("Point or params is not present for given pub key");

    const int nid = curveOf(*ecParams);
    const EcGroupHandle group(EC_GROUP_new_by_curve_name(nid));
    if (!group) refuse("unable to create EC group");
    Bytes point = curvePoint(group.get(), *ecPoint);

    const ParamBuildHandle build(OSSL_PARAM_BLD_new());
    // The curve goes in by its short name from OBJ_nid2sn, such as "prime256v1", and the key goes
    // in as the uncompressed point.
    if (!build ||
        OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, OBJ_nid2sn(nid), 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1)
        refuse("unable to create empty EC structure");
    const ParamsHandle params(OSSL_PARAM_BLD_to_param(build.get()));
    if (!params) refuse("unable to create empty EC structure");
    EvpPkeyHandle key = keyFromParams("EC", params.get(), "Can't fill EC key");

    // Even a key that fromdata accepted is refused when this public-key check fails.
    const EvpPkeyCtxHandle check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) refuse("Can't check EC key");
    return key;
}

}  // namespace

// Only KeyType is read here; each branch fetches its own attributes, and only the GOST branch uses
// the session. A key type no case matches falls out of the switch to the throw, which carries the
// numeric CK_KEY_TYPE.
EvpPkeyHandle publicKeyFromTokenObject(p11::Session& session, const p11::Object& object) {
    const p11::Attributes attributes = object.getAttributes({AttributeType::KeyType});
    const auto* keyType = attributes.get<AttributeType::KeyType>();
    if (keyType == nullptr) refuse("no key type for given pub key");

    switch (keyType->value()) {
    case p11::KeyType::Rsa: return rsaPublicKey(object);
    case p11::KeyType::Ec: return ecPublicKey(object);
    case p11::KeyType::Gostr3410:
    case p11::KeyType::VendorGost512: return gostPublicKeyFromTokenObject(session, object);
    }
    throw PkcsProvider::Exception("unknown key type" + std::to_string(static_cast<CK_KEY_TYPE>(keyType->value())));
}

}  // namespace Backend

// The key information object and the key-pair document.
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/importer.h"
#include "backend/source/parser/ossl_to_string.h"

#include <openssl/ec.h>
#include <openssl/objects.h>

namespace Backend {
namespace {

// The three GOST R 34.10 key types, whose curve curveName reads from the EC_KEY group rather than
// from a group name.
bool isGostKeyType(int type) {
    return type == NID_id_GostR3410_2001 || type == NID_id_GostR3410_2012_256 || type == NID_id_GostR3410_2012_512;
}

// Display names for known curves; prime256v1 is reported under its SEC name secp256r1. Any other
// NID gives null, so curveName falls back to OpenSSL's text for the object.
const char* curveText(int nid) {
    switch (nid) {
        case NID_X9_62_prime256v1: return "secp256r1";
        case NID_secp256k1: return "secp256k1";
        case NID_id_GostR3410_2001_CryptoPro_A_ParamSet: return "id-GostR3410-2001-CryptoPro-A-ParamSet";
        case NID_id_GostR3410_2001_CryptoPro_B_ParamSet: return "id-GostR3410-2001-CryptoPro-B-ParamSet";
        case NID_id_GostR3410_2001_CryptoPro_C_ParamSet: return "id-GostR3410-2001-CryptoPro-C-ParamSet";
        case NID_id_GostR3410_2001_CryptoPro_XchA_ParamSet: return "id-GostR3410-2001-CryptoPro-XchA-ParamSet";
        case NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet: return "id-GostR3410-2001-CryptoPro-XchB-ParamSet";
        case NID_id_tc26_gost_3410_2012_256_paramSetA: return "id-tc26-gost-3410-2012-256-paramSetA";
        case NID_id_tc26_gost_3410_2012_256_paramSetB: return "id-tc26-gost-3410-2012-256-paramSetB";
        case NID_id_tc26_gost_3410_2012_256_paramSetC: return "id-tc26-gost-3410-2012-256-paramSetC";
        case NID_id_tc26_gost_3410_2012_256_paramSetD: return "id-tc26-gost-3410-2012-256-paramSetD";
        case NID_id_tc26_gost_3410_2012_512_paramSetA: return "id-tc26-gost-3410-2012-512-paramSetA";
        case NID_id_tc26_gost_3410_2012_512_paramSetB: return "id-tc26-gost-3410-2012-512-paramSetB";
        case NID_id_tc26_gost_3410_2012_512_paramSetC: return "id-tc26-gost-3410-2012-512-paramSetC";
        default: return nullptr;
    }
}

// Null for other key types. In that case parseKeyInfo uses OpenSSL's text for the type object as
// the id and writes no parameters.
const char* algorithmId(int type) {
    switch (type) {
        case NID_rsaEncryption: return "rsa";
        case NID_X9_62_id_ecPublicKey: return "ecdsa";
        case NID_id_GostR3410_2001: return "gost2001";
        case NID_id_GostR3410_2012_256: return "gost2012_256";
        case NID_id_GostR3410_2012_512: return "gost2012_512";
        default: return nullptr;
    }
}

}  // namespace

// EVP_PKEY_type maps alias ids to their base type before the branch. A null key, a group without a
// name or NID, or a type that is neither EC nor GOST gives an empty string. Otherwise curveText is
// tried first, then OpenSSL's text for the curve object.
std::string curveName(EVP_PKEY* key) {
    if (key == nullptr) return {};
    const int type = EVP_PKEY_type(EVP_PKEY_get_id(key));
    int curve = NID_undef;
    if (type == NID_X9_62_id_ecPublicKey) {
        // Asked of the provider's key directly: a legacy EC_KEY would have
        // to be exported first. Explicit parameters have no group name.
        char name[80];
        if (EVP_PKEY_get_group_name(key, name, sizeof name, nullptr) == 1) curve = OBJ_sn2nid(name);
    } else if (isGostKeyType(type)) {
        // The GOST engine keeps its keys as EC keys.
        const auto* ecKey = static_cast<const EC_KEY*>(EVP_PKEY_get0(key));
        const EC_GROUP* group = ecKey != nullptr ? EC_KEY_get0_group(ecKey) : nullptr;
        if (group != nullptr) curve = EC_GROUP_get_curve_name(group);
    }
    if (curve == NID_undef) return {};
    if (const char* text = curveText(curve)) return text;
    return ossl_to_string(OBJ_nid2obj(curve));
}

// Encodes the key to obtain its subjectPublicKey bits, then defers to the three-argument overload.
json parseKeyInfo(EVP_PKEY* key) {
    if (key == nullptr) return nullptr;
    const Bytes bits = publicKeyBits(key);
    return parseKeyInfo(key, bits.data(), bits.size());
}

// For RSA the parameters are the key size in bits, for example 2048. For EC and GOST they are the
// curve name, which may be an empty string.
json parseKeyInfo(EVP_PKEY* key, const unsigned char* bits, std::size_t size) {
    if (key == nullptr) return nullptr;
    const int type = EVP_PKEY_type(EVP_PKEY_get_id(key));
    json algorithm = json::object();
    if (const char* id = algorithmId(type)) {
        algorithm["id"] = id;
        if (type == NID_rsaEncryption)
            algorithm["parameters"] = EVP_PKEY_get_bits(key);
        else
            algorithm["parameters"] = curveName(key);
    } else {
        algorithm["id"] = ossl_to_string(OBJ_nid2obj(type));
    }
    // The order algorithm first, then value, is kept by the insertion-ordered json type.
    json info = json::object();
    info["algorithm"] = std::move(algorithm);
    info["value"] = hexString(bits, size);
    return info;
}

// A key-pair document holds only keyInfo, which is null when no key was decoded.
json DerParser::parsePublicKey(EVP_PKEY* key) const {
    json document = json::object();
    document["keyInfo"] = parseKeyInfo(key);
    return document;
}

}  // namespace Backend

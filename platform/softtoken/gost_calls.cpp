// The GOST mechanisms: digests, signatures and key agreement with the keys on
// a token whose file enables them (other tokens answer CKR_FUNCTION_NOT_SUPPORTED).
#include "platform/softtoken/api.h"
#include "platform/softtoken/gost_crypto.h"
#include "platform/softtoken/mechanisms.h"
#include "platform/softtoken/object_rules.h"

#include "engine/p11/mechanisms.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

using namespace zvst;

namespace {

// Every GOST mechanism is reported with this flag.
constexpr CK_FLAGS kHw = CKF_HW;

// DER of the CryptoPro parameter set of GOST R 34.11-94, the only one offered.
const Bytes kGost94CryptoPro = {0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};

// Wipes derived and private values when they go out of scope.
struct Secret {
    // The bytes are cleansed in the destructor, including on early returns. Moving the vector out
    // leaves nothing here to cleanse.
    Bytes bytes;
    ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// A private GOST key usable by a mechanism.
struct GostKey {
    // CKK_GOSTR3410 or the 512-bit key type, as checked by findGostPrivateKey.
    CK_KEY_TYPE type = 0;
    gost::Curve curve = gost::Curve::None;
    // Points into the object's stored attributes, so it stays valid only while the module lock is
    // held and the object exists.
    const AttrMap* attrs = nullptr;
};

// Fills key only when the handle names a GOST private key on this slot and the curve matches the
// key type. A lookup failure is reported as CKR_KEY_HANDLE_INVALID, whatever findObject returned.
CK_RV findGostPrivateKey(Module& mod, Slot& slot, CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE usage, GostKey& key) {
    ObjectRef ref;
    if (mod.findObject(slot, handle, ref) != CKR_OK) return CKR_KEY_HANDLE_INVALID;
    const AttrMap& attrs = *ref.attrs;
    // An absent or wrongly sized class gives nullopt, which is not equal to CKO_PRIVATE_KEY, so
    // such objects are rejected.
    if (getUlong(attrs, CKA_CLASS) != CKO_PRIVATE_KEY) return CKR_KEY_TYPE_INCONSISTENT;
    key.type = getUlong(attrs, CKA_KEY_TYPE).value_or(0);
    if (key.type != CKK_GOSTR3410 && key.type != ZV_P11_CKK_GOSTR3410_512) return CKR_KEY_TYPE_INCONSISTENT;
    // A missing usage flag counts as true for CKA_SIGN and as false for any other usage, so
    // CKA_DERIVE must be set explicitly.
    if (!getBool(attrs, usage, usage == CKA_SIGN)) return CKR_KEY_FUNCTION_NOT_PERMITTED;
    const auto params = attrs.find(CKA_GOSTR3410_PARAMS);
    key.curve = params == attrs.end() ? gost::Curve::None : gost::curveOf(params->second);
    const bool wide = key.curve == gost::Curve::Gc512a;
    // Only the Gc512a curve is 512-bit. Such a key must have the 512-bit type, and a 256-bit curve
    // must have CKK_GOSTR3410; any mismatch or unknown curve is rejected.
    if (key.curve == gost::Curve::None || wide != (key.type == ZV_P11_CKK_GOSTR3410_512)) return CKR_DOMAIN_PARAMS_INVALID;
    if (!attrs.count(CKA_VALUE)) return CKR_KEY_HANDLE_INVALID;
    key.attrs = &attrs;
    return CKR_OK;
}

// Checked before the arguments, so a token without GOST enabled answers CKR_FUNCTION_NOT_SUPPORTED
// even to malformed calls.
CK_RV checkGostToken(const Slot& slot) { return slot.token->gostMechanisms ? CKR_OK : CKR_FUNCTION_NOT_SUPPORTED; }

// The one-part call's PKCS#11 length rules; `produce` runs only when the buffer fits.
template <class Produce>
CK_RV deliver(ActiveOperation& op, std::size_t size, CK_BYTE_PTR out, CK_ULONG_PTR outLength, Produce&& produce) {
    // A null output buffer is a length query. The operation stays active, so the caller can repeat
    // the call with a buffer.
    if (!out) {
        *outLength = size;
        return CKR_OK;
    }
    // A buffer that is too small also leaves the operation active and reports the needed size.
    if (*outLength < size) {
        *outLength = size;
        return CKR_BUFFER_TOO_SMALL;
    }
    // The operation ends before produce runs, so a failure inside produce still finishes it.
    op.active = false;
    Secret result;
    if (const CK_RV rv = produce(result.bytes); rv != CKR_OK) return rv;
    std::memcpy(out, result.bytes.data(), result.bytes.size());
    *outLength = result.bytes.size();
    return CKR_OK;
}

// The 512-bit Streebog digest is 64 bytes; the other two mechanisms give 32.
std::size_t digestSize(CK_MECHANISM_TYPE mechanism) { return mechanism == ZV_P11_CKM_GOSTR3411_12_512 ? 64 : 32; }

// The default case stands for the 512-bit Streebog, since C_DigestInit accepts only these three
// mechanisms.
Bytes digestOf(CK_MECHANISM_TYPE mechanism, const unsigned char* data, std::size_t length) {
    switch (mechanism) {
    case CKM_GOSTR3411: return gost::gosthash94cp(data, length);
    case ZV_P11_CKM_GOSTR3411_12_256: return gost::streebog256(data, length);
    default: return gost::streebog512(data, length);
    }
}

// ---- key agreement ---------------------------------------------------------

struct AgreementInput {
    // Both pointers refer into the caller's mechanism parameter and are valid only during the
    // call.
    const unsigned char* peer = nullptr;
    std::size_t peerLength = 0;
    const unsigned char* ukm = nullptr;
    std::size_t ukmLength = 0;
};

// Reads four bytes as a little-endian unsigned value; for example, 40 00 00 00 gives 64.
std::uint32_t readLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// kdf, public key and UKM of the 2012 VKO mechanism's byte-string parameter.
CK_RV parseVko12(const CK_MECHANISM& mech, AgreementInput& in) {
    // The layout is a 4-byte kdf, a 4-byte peer key length, the peer key bytes, a 4-byte UKM
    // length and the UKM bytes. The kdf must be CKD_NULL, and the UKM must fill the buffer exactly
    // to its end.
    const auto* p = static_cast<const unsigned char*>(mech.pParameter);
    const std::size_t total = mech.ulParameterLen;
    if (!p || total < ZV_P11_VKO12_PARAM_OVERHEAD || readLe32(p) != CKD_NULL) return CKR_MECHANISM_PARAM_INVALID;
    in.peerLength = readLe32(p + 4);
    // Bounds the peer length before it is used to find the UKM length field. For example, a peer
    // of 64 bytes puts that field at p + 72 and the UKM at p + 76.
    if (in.peerLength > total - ZV_P11_VKO12_PARAM_OVERHEAD) return CKR_MECHANISM_PARAM_INVALID;
    in.peer = p + 8;
    in.ukmLength = readLe32(p + 8 + in.peerLength);
    in.ukm = p + 12 + in.peerLength;
    if (in.ukmLength != total - ZV_P11_VKO12_PARAM_OVERHEAD - in.peerLength) return CKR_MECHANISM_PARAM_INVALID;
    return CKR_OK;
}

// Reduces each mechanism's parameter structure to a peer key and a UKM. Structured parameters must
// have exactly the structure's size, CKD_NULL as kdf and non-null pointers.
CK_RV agreementInput(const CK_MECHANISM& mech, AgreementInput& in) {
    switch (mech.mechanism) {
    case CKM_GOSTR3410_DERIVE: {
        if (!mech.pParameter || mech.ulParameterLen != sizeof(zv_p11_gostr3410_derive_params))
            return CKR_MECHANISM_PARAM_INVALID;
        const auto* params = static_cast<const zv_p11_gostr3410_derive_params*>(mech.pParameter);
        if (params->kdf != CKD_NULL || !params->pPublicData || !params->pUKM) return CKR_MECHANISM_PARAM_INVALID;
        in = {params->pPublicData, params->ulPublicDataLen, params->pUKM, params->ulUKMLen};
        return CKR_OK;
    }
    case ZV_P11_CKM_GOSTR3410_12_DERIVE:
        return parseVko12(mech, in);
    case ZV_P11_CKM_KEG: {
        if (!mech.pParameter || mech.ulParameterLen != sizeof(CK_ECDH1_DERIVE_PARAMS)) return CKR_MECHANISM_PARAM_INVALID;
        const auto* params = static_cast<const CK_ECDH1_DERIVE_PARAMS*>(mech.pParameter);
        if (params->kdf != CKD_NULL || !params->pPublicData || !params->pSharedData) return CKR_MECHANISM_PARAM_INVALID;
        in = {params->pPublicData, params->ulPublicDataLen, params->pSharedData, params->ulSharedDataLen};
        return CKR_OK;
    }
    default:
        return CKR_MECHANISM_INVALID;
    }
}

// The derived value: VKO hashed as the mechanism says, or the KEG of the key export.
CK_RV agree(CK_MECHANISM_TYPE mechanism, const GostKey& key, const AgreementInput& in, Bytes& out) {
    const Bytes& d = key.attrs->at(CKA_VALUE);
    const bool wide = key.curve == gost::Curve::Gc512a;
    // The 2001 mechanism works only with a 256-bit key and an 8-byte UKM.
    if (mechanism == CKM_GOSTR3410_DERIVE && (wide || in.ukmLength != 8)) return CKR_MECHANISM_PARAM_INVALID;
    // The two VKO mechanisms hash the shared point: GOST R 34.11-94 for the 2001 mechanism and
    // 256-bit Streebog for the 2012 one. An empty point means vkoPoint rejected the inputs.
    if (mechanism != ZV_P11_CKM_KEG) {
        Secret point{gost::vkoPoint(key.curve, d, in.peer, in.peerLength, in.ukm, in.ukmLength)};
        if (point.bytes.empty()) return CKR_MECHANISM_PARAM_INVALID;
        out = mechanism == CKM_GOSTR3410_DERIVE ? gost::gosthash94cp(point.bytes.data(), point.bytes.size())
                                                : gost::streebog256(point.bytes.data(), point.bytes.size());
        return CKR_OK;
    }
    // Key export agreement: VKO over the first 16 UKM bytes taken big-endian.
    if (in.ukmLength < (wide ? 16u : 24u)) return CKR_MECHANISM_PARAM_INVALID;
    unsigned char reversed[16];
    // Reverses the first 16 UKM bytes, so byte 0 of the UKM becomes the last byte passed to
    // vkoPoint.
    std::reverse_copy(in.ukm, in.ukm + 16, reversed);
    Secret point{gost::vkoPoint(key.curve, d, in.peer, in.peerLength, reversed, sizeof reversed)};
    if (point.bytes.empty()) return CKR_MECHANISM_PARAM_INVALID;
    // For a 512-bit key the result is the 64-byte Streebog-512 of the point, and only 16 UKM bytes
    // are needed.
    if (wide) {
        out = gost::streebog512(point.bytes.data(), point.bytes.size());
        return CKR_OK;
    }
    Secret vko{gost::streebog256(point.bytes.data(), point.bytes.size())};
    // For a 256-bit key, UKM bytes 16 to 23 are the seed of a KDF tree keyed by the 32-byte VKO
    // hash, giving a 64-byte result.
    out = gost::kdfTree256(vko.bytes, stringBytes("kdf tree"), Bytes(in.ukm + 16, in.ukm + 24), 64);
    return CKR_OK;
}

// The derived key as a new object: the template, then the value and the
// defaults of a derived session key (its value may be read unless the
// template says otherwise).
CK_RV derivedObject(const CK_ATTRIBUTE* attrs, CK_ULONG count, const Bytes& value, AttrMap& out) {
    // Rejects a template that supplies CKA_VALUE or names a class other than secret key.
    AttrMap wanted;
    if (const CK_RV rv = templateToMap(attrs, count, wanted); rv != CKR_OK) return rv;
    if (wanted.count(CKA_VALUE) || getUlong(wanted, CKA_CLASS).value_or(CKO_SECRET_KEY) != CKO_SECRET_KEY)
        return CKR_TEMPLATE_INCONSISTENT;
    // emplace does not overwrite existing entries, so these act only as defaults. For example, a
    // template with CKA_SENSITIVE true keeps it, and only CKA_VALUE is always the derived value.
    wanted.emplace(CKA_CLASS, ulongBytes(CKO_SECRET_KEY));
    wanted.emplace(CKA_KEY_TYPE, ulongBytes(CKK_GOST28147));
    wanted.emplace(CKA_SENSITIVE, boolBytes(false));
    wanted.emplace(CKA_EXTRACTABLE, boolBytes(true));
    wanted.emplace(CKA_VALUE, value);
    std::vector<CK_ATTRIBUTE> full;
    // The CK_ATTRIBUTE entries point into wanted, so wanted must outlive the buildObject call.
    for (auto& [type, bytes] : wanted) full.push_back(CK_ATTRIBUTE{type, bytes.data(), bytes.size()});
    const CK_RV rv = buildObject(full.data(), full.size(), out);
    // Wipes the copy of the derived value held in wanted once buildObject is done, whether it
    // succeeded or failed.
    OPENSSL_cleanse(wanted[CKA_VALUE].data(), value.size());
    return rv;
}

}  // namespace

namespace zvst {
// Tokens without GOST enabled get an empty list. The sizes are the minimum and maximum key size in
// bits, so the 2012 derive and KEG accept both the 256-bit and 512-bit curves.
const std::vector<Mechanism>& supportedMechanisms(const TokenData& token) {
    static const std::vector<Mechanism> none;
    static const std::vector<Mechanism> gost = {
        {CKM_GOSTR3411, {0, 0, CKF_DIGEST | kHw}},
        {ZV_P11_CKM_GOSTR3411_12_256, {0, 0, CKF_DIGEST | kHw}},
        {ZV_P11_CKM_GOSTR3411_12_512, {0, 0, CKF_DIGEST | kHw}},
        {CKM_GOSTR3410, {256, 256, CKF_SIGN | kHw}},
        {ZV_P11_CKM_GOSTR3410_512, {512, 512, CKF_SIGN | kHw}},
        {CKM_GOSTR3410_DERIVE, {256, 256, CKF_DERIVE | kHw}},
        {ZV_P11_CKM_GOSTR3410_12_DERIVE, {256, 512, CKF_DERIVE | kHw}},
        {ZV_P11_CKM_KEG, {256, 512, CKF_DERIVE | kHw}},
    };
    return token.gostMechanisms ? gost : none;
}
}  // namespace zvst

extern "C" {

ZVST_EXPORT CK_RV C_DigestInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mech) {
    return withSession("C_DigestInit", handle, [&](Module&, Session& session, Slot& slot) -> CK_RV {
        if (const CK_RV rv = checkGostToken(slot); rv != CKR_OK) return rv;
        if (!mech) return CKR_ARGUMENTS_BAD;
        if (session.digest.active) return CKR_OPERATION_ACTIVE;
        // The parameter is copied for comparison. A null pointer counts as no parameter, whatever
        // its length says.
        const Bytes param = mech->pParameter ? Bytes(static_cast<const unsigned char*>(mech->pParameter),
                                                     static_cast<const unsigned char*>(mech->pParameter) + mech->ulParameterLen)
                                             : Bytes{};
        switch (mech->mechanism) {
        case CKM_GOSTR3411:
            // GOST R 34.11-94 takes either no parameter or the CryptoPro set above. The Streebog
            // digests take none.
            if (!param.empty() && param != kGost94CryptoPro) return CKR_MECHANISM_PARAM_INVALID;
            break;
        case ZV_P11_CKM_GOSTR3411_12_256:
        case ZV_P11_CKM_GOSTR3411_12_512:
            if (!param.empty()) return CKR_MECHANISM_PARAM_INVALID;
            break;
        default:
            return CKR_MECHANISM_INVALID;
        }
        // Records only the mechanism, because the digest is computed in a single C_Digest call.
        session.digest = ActiveOperation{true, mech->mechanism, 0};
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_Digest(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG length, CK_BYTE_PTR digest,
                           CK_ULONG_PTR digestLength) {
    return withSession("C_Digest", handle, [&](Module&, Session& session, Slot&) -> CK_RV {
        // Only single-part digests are offered, so one successful C_Digest ends the operation.
        if (!session.digest.active) return CKR_OPERATION_NOT_INITIALIZED;
        if (!digestLength || !validBuffer(data, length)) return CKR_ARGUMENTS_BAD;
        const CK_MECHANISM_TYPE mechanism = session.digest.mechanism;
        // The size is known from the mechanism, so a length query never hashes the data.
        return deliver(session.digest, digestSize(mechanism), digest, digestLength, [&](Bytes& out) {
            out = digestOf(mechanism, data, length);
            return CKR_OK;
        });
    });
}

ZVST_EXPORT CK_RV C_SignInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mech, CK_OBJECT_HANDLE keyHandle) {
    return withSession("C_SignInit", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (const CK_RV rv = checkGostToken(slot); rv != CKR_OK) return rv;
        if (!mech) return CKR_ARGUMENTS_BAD;
        if (session.sign.active) return CKR_OPERATION_ACTIVE;
        // The parameter must be empty, and the mechanism width must match the key type. The
        // 512-bit mechanism needs a 512-bit key.
        if (mech->mechanism != CKM_GOSTR3410 && mech->mechanism != ZV_P11_CKM_GOSTR3410_512) return CKR_MECHANISM_INVALID;
        if (mech->pParameter || mech->ulParameterLen) return CKR_MECHANISM_PARAM_INVALID;
        GostKey key;
        if (const CK_RV rv = findGostPrivateKey(mod, slot, keyHandle, CKA_SIGN, key); rv != CKR_OK) return rv;
        if ((mech->mechanism == ZV_P11_CKM_GOSTR3410_512) != (key.type == ZV_P11_CKK_GOSTR3410_512))
            return CKR_KEY_TYPE_INCONSISTENT;
        // Stores the key handle rather than the key, which C_Sign looks up again.
        session.sign = ActiveOperation{true, mech->mechanism, keyHandle};
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_Sign(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG length, CK_BYTE_PTR signature,
                         CK_ULONG_PTR signatureLength) {
    return withSession("C_Sign", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (!session.sign.active) return CKR_OPERATION_NOT_INITIALIZED;
        if (!signatureLength || !validBuffer(data, length)) return CKR_ARGUMENTS_BAD;
        GostKey key;
        // The key may have been destroyed or changed since C_SignInit. A failed lookup ends the
        // operation.
        if (const CK_RV rv = findGostPrivateKey(mod, slot, session.sign.key, CKA_SIGN, key); rv != CKR_OK) {
            session.sign.active = false;
            return rv;
        }
        const std::size_t size = gost::coordinateSize(key.curve);
        // The input must be exactly one curve coordinate long: a prepared digest, not the message
        // itself. A wrong length ends the operation.
        if (length != size) {
            session.sign.active = false;
            return CKR_DATA_LEN_RANGE;
        }
        // The signature is two coordinates. If a coordinate is 32 bytes, the signature is 64
        // bytes, and a length query returns 64.
        return deliver(session.sign, 2 * size, signature, signatureLength, [&](Bytes& out) {
            return gost::sign(key.curve, key.attrs->at(CKA_VALUE), data, length, out) ? CKR_OK : CKR_KEY_HANDLE_INVALID;
        });
    });
}

ZVST_EXPORT CK_RV C_DeriveKey(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mech, CK_OBJECT_HANDLE baseKey,
                              CK_ATTRIBUTE_PTR attrs, CK_ULONG count, CK_OBJECT_HANDLE_PTR derived) {
    return withSession("C_DeriveKey", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (const CK_RV rv = checkGostToken(slot); rv != CKR_OK) return rv;
        // A template may be null only when its count is 0.
        if (!mech || !derived || (!attrs && count)) return CKR_ARGUMENTS_BAD;
        AgreementInput input;
        // The mechanism parameters are checked before the key is looked up, so a malformed
        // parameter is reported even when the key handle is also bad.
        if (const CK_RV rv = agreementInput(*mech, input); rv != CKR_OK) return rv;
        GostKey key;
        if (const CK_RV rv = findGostPrivateKey(mod, slot, baseKey, CKA_DERIVE, key); rv != CKR_OK) return rv;
        Secret value;
        // The derived value lives in a Secret and is wiped when this call returns, on success or
        // failure.
        if (const CK_RV rv = agree(mech->mechanism, key, input, value.bytes); rv != CKR_OK) return rv;
        AttrMap created;
        if (const CK_RV rv = derivedObject(attrs, count, value.bytes, created); rv != CKR_OK) return rv;
        // Stores the new object through the module, which writes the new handle to the caller's
        // derived.
        const CK_RV rv = mod.addObject(handle, session, slot, std::move(created), *derived);
        return rv;
    });
}

}  // extern "C"

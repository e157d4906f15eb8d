/*
 * Turns PKCS#11 attribute templates into attribute maps and enforces object rules on them.
 * templateToMap checks and copies a raw template. buildObject runs it, checks the class, the
 * subtype and the required attributes, then fills in defaults without overwriting values the
 * caller gave. isSensitive decides which key values stay hidden, and matchesTemplate uses it so
 * that a search cannot match on hidden values. checkUpdate vets an update template against an
 * existing object without applying it, with separate rules for hardware-feature objects.
 */
#include "platform/softtoken/object_rules.h"

#include "pkcs11/vendor.h"

#include <algorithm>
#include <vector>

namespace zvst {
namespace {

namespace v = zorvana::pkcs11::vendor;

// Larger values are refused rather than allocated.
constexpr CK_ULONG kMaxValueLength = 1 << 20;

// Public, private and secret keys are the classes that must carry CKA_KEY_TYPE in buildObject and
// that get the key defaults there.
bool isKeyClass(CK_ULONG objectClass) {
    return objectClass == CKO_PUBLIC_KEY || objectClass == CKO_PRIVATE_KEY || objectClass == CKO_SECRET_KEY;
}

// Private and secret keys are the classes whose material can be sensitive; public keys,
// certificates and data objects never are.
bool secretClass(CK_ULONG objectClass) { return objectClass == CKO_PRIVATE_KEY || objectClass == CKO_SECRET_KEY; }

// Lists the attributes a creation template must carry, by class and by certificate or key type; an
// empty list means nothing beyond the class and subtype. Example: CKO_PRIVATE_KEY with CKK_RSA
// needs CKA_MODULUS and CKA_PRIVATE_EXPONENT, while an unlisted key type needs nothing more.
std::vector<CK_ATTRIBUTE_TYPE> requiredFor(CK_ULONG objectClass, CK_ULONG subtype) {
    static constexpr CK_ULONG kGost[] = {CKK_GOSTR3410, v::CKK_VENDOR_GOST512};
    // The standard and the vendor GOST key types share the same requirements.
    const bool gost = std::find(std::begin(kGost), std::end(kGost), subtype) != std::end(kGost);
    switch (objectClass) {
    case CKO_CERTIFICATE:
        if (subtype == CKC_X_509) return {CKA_SUBJECT, CKA_VALUE};
        return {};
    case CKO_PUBLIC_KEY:
        if (subtype == CKK_RSA) return {CKA_MODULUS, CKA_PUBLIC_EXPONENT};
        if (subtype == CKK_EC) return {CKA_EC_PARAMS, CKA_EC_POINT};
        if (gost) return {CKA_VALUE};
        return {};
    case CKO_PRIVATE_KEY:
        if (subtype == CKK_RSA) return {CKA_MODULUS, CKA_PRIVATE_EXPONENT};
        if (subtype == CKK_EC || gost) return {CKA_VALUE};
        return {};
    case CKO_SECRET_KEY:
        // Every secret key needs its value whatever its type, so the subtype is not consulted.
        return {CKA_VALUE};
    default:
        return {};
    }
}

// Attributes a hardware-feature object lets the Admin write, by feature.
bool hwFeatureWritable(CK_ULONG feature, CK_ATTRIBUTE_TYPE type) {
    // Every vendor attribute number from CKA_VENDOR_PIN_MIN_LENGTH to
    // CKA_VENDOR_PIN_FORBID_REPEATED inclusive is writable, plus CKA_MODIFIABLE.
    if (feature == v::CKH_VENDOR_PIN_POLICY)
        return type == CKA_MODIFIABLE || (type >= v::CKA_VENDOR_PIN_MIN_LENGTH && type <= v::CKA_VENDOR_PIN_FORBID_REPEATED);
    if (feature == v::CKH_VENDOR_TOUCH)
        return type == v::CKA_VENDOR_TOUCH_SETTING_1 || type == v::CKA_VENDOR_TOUCH_SETTING_2 ||
               type == v::CKA_VENDOR_TOUCH_SETTING_3;
    // Any other feature has nothing writable here; checkUpdate refuses the token-info feature
    // before it reaches this test.
    return false;
}

}  // namespace

// out is not cleared first, and it keeps the entries already added when a later entry fails.
CK_RV templateToMap(const CK_ATTRIBUTE* attrs, CK_ULONG count, AttrMap& out) {
    // A null array is accepted only with a count of zero, which yields CKR_OK and adds nothing.
    if (!attrs && count != 0) return CKR_ARGUMENTS_BAD;
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE& attr = attrs[i];
        if (!attr.pValue && attr.ulValueLen != 0) return CKR_ARGUMENTS_BAD;
        // The fixed cap is tested before anything is copied, so an oversized value is refused
        // without an allocation.
        if (attr.ulValueLen > kMaxValueLength || !valueLengthFits(attr.type, attr.ulValueLen))
            return CKR_ATTRIBUTE_VALUE_INVALID;
        const auto* bytes = static_cast<const unsigned char*>(attr.pValue);
        const AttrInfo* info = findAttr(attr.type);
        // A Boolean attribute must hold 0 or 1 in its first byte; types that findAttr does not
        // know skip this test.
        if (info && info->kind == AttrKind::Bool && bytes[0] > 1) return CKR_ATTRIBUTE_VALUE_INVALID;
        // emplace never replaces an entry, so a type repeated in the template fails with
        // CKR_TEMPLATE_INCONSISTENT instead of letting the later value win.
        if (!out.emplace(attr.type, Bytes(bytes, bytes + attr.ulValueLen)).second) return CKR_TEMPLATE_INCONSISTENT;
    }
    return CKR_OK;
}

CK_RV buildObject(const CK_ATTRIBUTE* attrs, CK_ULONG count, AttrMap& out) {
    if (const CK_RV rv = templateToMap(attrs, count, out); rv != CKR_OK) return rv;
    const std::optional<CK_ULONG> objectClass = getUlong(out, CKA_CLASS);
    // CKA_CLASS is mandatory for every new object.
    if (!objectClass) return CKR_TEMPLATE_INCOMPLETE;
    switch (*objectClass) {
    case CKO_DATA:
    case CKO_CERTIFICATE:
    case CKO_PUBLIC_KEY:
    case CKO_PRIVATE_KEY:
    case CKO_SECRET_KEY: break;
    default: return CKR_ATTRIBUTE_VALUE_INVALID;  // hardware features come with the token
    }
    // Data objects keep subtype 0, and requiredFor returns nothing for them.
    CK_ULONG subtype = 0;
    if (*objectClass == CKO_CERTIFICATE || isKeyClass(*objectClass)) {
        const std::optional<CK_ULONG> type = getUlong(out, *objectClass == CKO_CERTIFICATE ? CKA_CERTIFICATE_TYPE : CKA_KEY_TYPE);
        if (!type) return CKR_TEMPLATE_INCOMPLETE;
        subtype = *type;
    }
    // Required attributes are checked before the defaults are filled, so a default can never
    // satisfy a requirement.
    for (CK_ATTRIBUTE_TYPE type : requiredFor(*objectClass, subtype))
        if (!out.count(type)) return CKR_TEMPLATE_INCOMPLETE;

    // emplace leaves an existing entry alone, so each default applies only when the template
    // omitted that attribute.
    const auto setDefault = [&](CK_ATTRIBUTE_TYPE type, Bytes value) { out.emplace(type, std::move(value)); };
    const bool secret = secretClass(*objectClass);
    setDefault(CKA_TOKEN, boolBytes(false));
    // Private and secret keys default to private objects; the other classes default to public.
    setDefault(CKA_PRIVATE, boolBytes(secret));
    setDefault(CKA_MODIFIABLE, boolBytes(true));
    setDefault(CKA_LABEL, {});
    if (*objectClass == CKO_CERTIFICATE) {
        setDefault(CKA_ID, {});
        setDefault(CKA_TRUSTED, boolBytes(false));
        setDefault(CKA_CERTIFICATE_CATEGORY, ulongBytes(0));
    }
    if (isKeyClass(*objectClass)) {
        setDefault(CKA_ID, {});
        setDefault(CKA_LOCAL, boolBytes(false));
        setDefault(CKA_DERIVE, boolBytes(false));
    }
    if (secret) {
        // Key material stays on the token unless the writer explicitly says otherwise.
        setDefault(CKA_SENSITIVE, boolBytes(true));
        setDefault(CKA_EXTRACTABLE, boolBytes(false));
        // These are read after the two defaults above. ALWAYS_SENSITIVE therefore mirrors the
        // final CKA_SENSITIVE, and NEVER_EXTRACTABLE is the negation of the final CKA_EXTRACTABLE.
        // Example: a template giving only CKA_EXTRACTABLE true yields SENSITIVE true,
        // ALWAYS_SENSITIVE true and NEVER_EXTRACTABLE false.
        setDefault(CKA_ALWAYS_SENSITIVE, boolBytes(getBool(out, CKA_SENSITIVE, true)));
        setDefault(CKA_NEVER_EXTRACTABLE, boolBytes(!getBool(out, CKA_EXTRACTABLE, false)));
    }
    return CKR_OK;
}

// Returns true only for the listed key-material types on a private or secret key that is sensitive
// or not extractable; an object without a class is never sensitive.
bool isSensitive(const AttrMap& object, CK_ATTRIBUTE_TYPE type) {
    static constexpr CK_ATTRIBUTE_TYPE kSecretValues[] = {CKA_VALUE,   CKA_PRIVATE_EXPONENT, CKA_PRIME_1,    CKA_PRIME_2,
                                                          CKA_EXPONENT_1, CKA_EXPONENT_2,     CKA_COEFFICIENT};
    const std::optional<CK_ULONG> objectClass = getUlong(object, CKA_CLASS);
    if (!objectClass || !secretClass(*objectClass)) return false;
    if (std::find(std::begin(kSecretValues), std::end(kSecretValues), type) == std::end(kSecretValues)) return false;
    // A missing flag falls back to the stricter reading: SENSITIVE counts as true and EXTRACTABLE
    // as false, so a key with neither flag hides its values.
    return getBool(object, CKA_SENSITIVE, true) || !getBool(object, CKA_EXTRACTABLE, false);
}

// Every wanted attribute must be present with a byte-identical value, and an empty template
// matches any object.
bool matchesTemplate(const AttrMap& object, const AttrMap& wanted) {
    for (const auto& [type, value] : wanted) {
        const auto it = object.find(type);
        // A sensitive attribute fails the match even when the value is equal, so a search cannot
        // probe hidden key material.
        if (it == object.end() || it->second != value || isSensitive(object, type)) return false;
    }
    return true;
}

// Returns the first refusal met in update order; CKR_OK means every attribute passed.
CK_RV checkUpdate(const AttrMap& object, const AttrMap& update) {
    static constexpr CK_ATTRIBUTE_TYPE kFixed[] = {CKA_CLASS,     CKA_TOKEN,          CKA_PRIVATE,
                                                   CKA_KEY_TYPE,  CKA_CERTIFICATE_TYPE, CKA_HW_FEATURE_TYPE,
                                                   CKA_LOCAL,     CKA_ALWAYS_SENSITIVE, CKA_NEVER_EXTRACTABLE};
    // An object without CKA_MODIFIABLE counts as modifiable.
    if (!getBool(object, CKA_MODIFIABLE, true)) return CKR_ACTION_PROHIBITED;
    const std::optional<CK_ULONG> objectClass = getUlong(object, CKA_CLASS);
    // Comparing the optional with a class value is false when CKA_CLASS is missing, so such an
    // object takes the ordinary-object path.
    const bool hwFeature = objectClass == CKO_HW_FEATURE;
    const CK_ULONG feature = getUlong(object, CKA_HW_FEATURE_TYPE).value_or(0);
    for (const auto& [type, value] : update) {
        if (hwFeature) {
            // The token-info feature is read-only as a whole, and no feature may change its class
            // or feature type.
            if (feature == v::CKH_VENDOR_TOKEN_INFO || type == CKA_CLASS || type == CKA_HW_FEATURE_TYPE)
                return CKR_ATTRIBUTE_READ_ONLY;
            if (!hwFeatureWritable(feature, type)) return CKR_ATTRIBUTE_TYPE_INVALID;
            // The first touch setting takes only 0 or 1; a value that getUlong cannot read falls
            // back to 2 and is refused.
            if (type == v::CKA_VENDOR_TOUCH_SETTING_1 && getUlong(update, type).value_or(2) > 1)
                return CKR_ATTRIBUTE_VALUE_INVALID;
            continue;
        }
        // Attributes fixed at creation, and CKA_MODIFIABLE itself, cannot be changed by an update.
        if (std::find(std::begin(kFixed), std::end(kFixed), type) != std::end(kFixed) || type == CKA_MODIFIABLE)
            return CKR_ATTRIBUTE_READ_ONLY;
        // Sensitivity only ever tightens.
        if (type == CKA_SENSITIVE && getBool(object, CKA_SENSITIVE, false) && value[0] == CK_FALSE)
            return CKR_ATTRIBUTE_READ_ONLY;
        // This mirrors the sensitivity rule: once a key is not extractable it cannot become
        // extractable again. Here a missing flag counts as extractable.
        if (type == CKA_EXTRACTABLE && !getBool(object, CKA_EXTRACTABLE, true) && value[0] == CK_TRUE)
            return CKR_ATTRIBUTE_READ_ONLY;
    }
    return CKR_OK;
}

}  // namespace zvst

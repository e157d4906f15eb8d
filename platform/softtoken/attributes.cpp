/*
 * Converts attribute values between the raw bytes the module stores and the JSON form used in
 * token files, and answers lookup and size questions about attribute types. The catalogue gives
 * each known type a name and a kind. valueToJson picks a JSON shape from the kind, and
 * valueFromJson reads that shape back. A "hex:" prefix is the escape that restores exact bytes for
 * unknown types, values of the wrong size and text the JSON writer cannot hold. attrsToJson and
 * attrsFromJson apply this per entry, naming each type by its catalogue name or by a "0x" hex
 * number.
 */
#include "platform/softtoken/attributes.h"

#include "platform/softtoken/json_number.h"

#include "pkcs11/vendor.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <stdexcept>

namespace zvst {
namespace {

namespace v = zorvana::pkcs11::vendor;

// Lookups are linear scans over this table, by number or by name. A type must appear at most once,
// since findAttr returns the first match. The kind decides both the accepted value length in
// valueLengthFits and the JSON shape.
constexpr AttrInfo kCatalogue[] = {
    {CKA_CLASS, "CKA_CLASS", AttrKind::Ulong},
    {CKA_TOKEN, "CKA_TOKEN", AttrKind::Bool},
    {CKA_PRIVATE, "CKA_PRIVATE", AttrKind::Bool},
    {CKA_LABEL, "CKA_LABEL", AttrKind::String},
    {CKA_APPLICATION, "CKA_APPLICATION", AttrKind::String},
    {CKA_VALUE, "CKA_VALUE", AttrKind::Bytes},
    {CKA_OBJECT_ID, "CKA_OBJECT_ID", AttrKind::Bytes},
    {CKA_CERTIFICATE_TYPE, "CKA_CERTIFICATE_TYPE", AttrKind::Ulong},
    {CKA_ISSUER, "CKA_ISSUER", AttrKind::Bytes},
    {CKA_SERIAL_NUMBER, "CKA_SERIAL_NUMBER", AttrKind::Bytes},
    {CKA_TRUSTED, "CKA_TRUSTED", AttrKind::Bool},
    {CKA_CERTIFICATE_CATEGORY, "CKA_CERTIFICATE_CATEGORY", AttrKind::Ulong},
    {CKA_JAVA_MIDP_SECURITY_DOMAIN, "CKA_JAVA_MIDP_SECURITY_DOMAIN", AttrKind::Ulong},
    {CKA_URL, "CKA_URL", AttrKind::String},
    {CKA_HASH_OF_SUBJECT_PUBLIC_KEY, "CKA_HASH_OF_SUBJECT_PUBLIC_KEY", AttrKind::Bytes},
    {CKA_HASH_OF_ISSUER_PUBLIC_KEY, "CKA_HASH_OF_ISSUER_PUBLIC_KEY", AttrKind::Bytes},
    {CKA_NAME_HASH_ALGORITHM, "CKA_NAME_HASH_ALGORITHM", AttrKind::Ulong},
    {CKA_CHECK_VALUE, "CKA_CHECK_VALUE", AttrKind::Bytes},
    {CKA_KEY_TYPE, "CKA_KEY_TYPE", AttrKind::Ulong},
    {CKA_SUBJECT, "CKA_SUBJECT", AttrKind::Bytes},
    {CKA_ID, "CKA_ID", AttrKind::Bytes},
    {CKA_SENSITIVE, "CKA_SENSITIVE", AttrKind::Bool},
    {CKA_ENCRYPT, "CKA_ENCRYPT", AttrKind::Bool},
    {CKA_DECRYPT, "CKA_DECRYPT", AttrKind::Bool},
    {CKA_WRAP, "CKA_WRAP", AttrKind::Bool},
    {CKA_UNWRAP, "CKA_UNWRAP", AttrKind::Bool},
    {CKA_SIGN, "CKA_SIGN", AttrKind::Bool},
    {CKA_SIGN_RECOVER, "CKA_SIGN_RECOVER", AttrKind::Bool},
    {CKA_VERIFY, "CKA_VERIFY", AttrKind::Bool},
    {CKA_VERIFY_RECOVER, "CKA_VERIFY_RECOVER", AttrKind::Bool},
    {CKA_DERIVE, "CKA_DERIVE", AttrKind::Bool},
    {CKA_START_DATE, "CKA_START_DATE", AttrKind::Date},
    {CKA_END_DATE, "CKA_END_DATE", AttrKind::Date},
    {CKA_MODULUS, "CKA_MODULUS", AttrKind::Bytes},
    {CKA_MODULUS_BITS, "CKA_MODULUS_BITS", AttrKind::Ulong},
    {CKA_PUBLIC_EXPONENT, "CKA_PUBLIC_EXPONENT", AttrKind::Bytes},
    {CKA_PRIVATE_EXPONENT, "CKA_PRIVATE_EXPONENT", AttrKind::Bytes},
    {CKA_PRIME_1, "CKA_PRIME_1", AttrKind::Bytes},
    {CKA_PRIME_2, "CKA_PRIME_2", AttrKind::Bytes},
    {CKA_EXPONENT_1, "CKA_EXPONENT_1", AttrKind::Bytes},
    {CKA_EXPONENT_2, "CKA_EXPONENT_2", AttrKind::Bytes},
    {CKA_COEFFICIENT, "CKA_COEFFICIENT", AttrKind::Bytes},
    {CKA_PUBLIC_KEY_INFO, "CKA_PUBLIC_KEY_INFO", AttrKind::Bytes},
    {CKA_VALUE_LEN, "CKA_VALUE_LEN", AttrKind::Ulong},
    {CKA_EXTRACTABLE, "CKA_EXTRACTABLE", AttrKind::Bool},
    {CKA_LOCAL, "CKA_LOCAL", AttrKind::Bool},
    {CKA_NEVER_EXTRACTABLE, "CKA_NEVER_EXTRACTABLE", AttrKind::Bool},
    {CKA_ALWAYS_SENSITIVE, "CKA_ALWAYS_SENSITIVE", AttrKind::Bool},
    {CKA_KEY_GEN_MECHANISM, "CKA_KEY_GEN_MECHANISM", AttrKind::Ulong},
    {CKA_MODIFIABLE, "CKA_MODIFIABLE", AttrKind::Bool},
    {CKA_COPYABLE, "CKA_COPYABLE", AttrKind::Bool},
    {CKA_DESTROYABLE, "CKA_DESTROYABLE", AttrKind::Bool},
    {CKA_EC_PARAMS, "CKA_EC_PARAMS", AttrKind::Bytes},
    {CKA_EC_POINT, "CKA_EC_POINT", AttrKind::Bytes},
    {CKA_ALWAYS_AUTHENTICATE, "CKA_ALWAYS_AUTHENTICATE", AttrKind::Bool},
    {CKA_WRAP_WITH_TRUSTED, "CKA_WRAP_WITH_TRUSTED", AttrKind::Bool},
    {CKA_GOSTR3410_PARAMS, "CKA_GOSTR3410_PARAMS", AttrKind::Bytes},
    {CKA_GOSTR3411_PARAMS, "CKA_GOSTR3411_PARAMS", AttrKind::Bytes},
    {CKA_GOST28147_PARAMS, "CKA_GOST28147_PARAMS", AttrKind::Bytes},
    {CKA_HW_FEATURE_TYPE, "CKA_HW_FEATURE_TYPE", AttrKind::Ulong},
    {v::CKA_VENDOR_OBJECT_ATTRIBUTE, "CKA_VENDOR_OBJECT_ATTRIBUTE", AttrKind::Ulong},
    {v::CKA_VENDOR_CURRENT_INTERFACE, "CKA_VENDOR_CURRENT_INTERFACE", AttrKind::Ulong},
    {v::CKA_VENDOR_SUPPORTED_INTERFACES, "CKA_VENDOR_SUPPORTED_INTERFACES", AttrKind::Ulong},
    {v::CKA_VENDOR_TOKEN_INFO_STRING, "CKA_VENDOR_TOKEN_INFO_STRING", AttrKind::String},
    {v::CKA_VENDOR_PIN_MIN_LENGTH, "CKA_VENDOR_PIN_MIN_LENGTH", AttrKind::Byte},
    {v::CKA_VENDOR_PIN_HISTORY_DEPTH, "CKA_VENDOR_PIN_HISTORY_DEPTH", AttrKind::Byte},
    {v::CKA_VENDOR_PIN_ALLOW_DEFAULT, "CKA_VENDOR_PIN_ALLOW_DEFAULT", AttrKind::Bool},
    {v::CKA_VENDOR_PIN_REQUIRE_DIGIT, "CKA_VENDOR_PIN_REQUIRE_DIGIT", AttrKind::Bool},
    {v::CKA_VENDOR_PIN_REQUIRE_UPPER, "CKA_VENDOR_PIN_REQUIRE_UPPER", AttrKind::Bool},
    {v::CKA_VENDOR_PIN_REQUIRE_LOWER, "CKA_VENDOR_PIN_REQUIRE_LOWER", AttrKind::Bool},
    {v::CKA_VENDOR_PIN_REQUIRE_SPECIAL, "CKA_VENDOR_PIN_REQUIRE_SPECIAL", AttrKind::Bool},
    {v::CKA_VENDOR_PIN_FORBID_REPEATED, "CKA_VENDOR_PIN_FORBID_REPEATED", AttrKind::Bool},
    {v::CKA_VENDOR_TOUCH_SETTING_1, "CKA_VENDOR_TOUCH_SETTING_1", AttrKind::Ulong},
    {v::CKA_VENDOR_TOUCH_SETTING_2, "CKA_VENDOR_TOUCH_SETTING_2", AttrKind::Ulong},
    {v::CKA_VENDOR_TOUCH_SETTING_3, "CKA_VENDOR_TOUCH_SETTING_3", AttrKind::Ulong},
    {v::CKA_VENDOR_CLASS_FLAG, "CKA_VENDOR_CLASS_FLAG", AttrKind::Bool},
    {v::CKA_VENDOR_CLASS_VALUE, "CKA_VENDOR_CLASS_VALUE", AttrKind::Ulong},
};

// Pairs an attribute with one of its numeric values and the symbol written for it. Matching needs
// both the attribute and the value, so the same number can carry different names under different
// attributes.
struct NamedValue {
    CK_ATTRIBUTE_TYPE attr;
    CK_ULONG value;
    const char* name;
};

// Symbolic values written for the attributes whose numbers mean something.
constexpr NamedValue kNamedValues[] = {
    {CKA_CLASS, CKO_DATA, "CKO_DATA"},
    {CKA_CLASS, CKO_CERTIFICATE, "CKO_CERTIFICATE"},
    {CKA_CLASS, CKO_PUBLIC_KEY, "CKO_PUBLIC_KEY"},
    {CKA_CLASS, CKO_PRIVATE_KEY, "CKO_PRIVATE_KEY"},
    {CKA_CLASS, CKO_SECRET_KEY, "CKO_SECRET_KEY"},
    {CKA_CLASS, CKO_HW_FEATURE, "CKO_HW_FEATURE"},
    {CKA_CERTIFICATE_TYPE, CKC_X_509, "CKC_X_509"},
    {CKA_KEY_TYPE, CKK_RSA, "CKK_RSA"},
    {CKA_KEY_TYPE, CKK_EC, "CKK_EC"},
    {CKA_KEY_TYPE, CKK_GOSTR3410, "CKK_GOSTR3410"},
    {CKA_KEY_TYPE, v::CKK_VENDOR_GOST512, "CKK_VENDOR_GOST512"},
    {CKA_HW_FEATURE_TYPE, v::CKH_VENDOR_TOKEN_INFO, "CKH_VENDOR_TOKEN_INFO"},
    {CKA_HW_FEATURE_TYPE, v::CKH_VENDOR_PIN_POLICY, "CKH_VENDOR_PIN_POLICY"},
    {CKA_HW_FEATURE_TYPE, v::CKH_VENDOR_TOUCH, "CKH_VENDOR_TOUCH"},
};

// Returns the digit's value from 0 to 15 for either letter case, or -1 so that fromHex can reject
// the pair.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Known types are written by catalogue name and others as lowercase hex. For example, an unknown
// type 0x80000010 becomes "0x80000010", which typeFromName reads back.
std::string typeName(CK_ATTRIBUTE_TYPE type) {
    if (const AttrInfo* info = findAttr(type)) return info->name;
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(type));
    return buf;
}

// Accepts a catalogue name, or "0x" followed by hex digits that stoul must consume completely.
// "0x12" gives 0x12, while "0x12zz" stops after two of its four digits, so used is 2 rather than 4
// and the name is rejected.
CK_ATTRIBUTE_TYPE typeFromName(const std::string& name) {
    if (const AttrInfo* info = findAttr(name)) return info->type;
    if (name.rfind("0x", 0) == 0 && name.size() > 2) {
        std::size_t used = 0;
        const unsigned long value = std::stoul(name.substr(2), &used, 16);
        if (used == name.size() - 2) return value;
    }
    throw std::invalid_argument("unknown attribute " + name);
}

// Bytes a token file can keep as text: what the JSON writer takes as UTF-8,
// and nothing that would read back as the "hex:" form.
bool keepsAsText(const std::string& text) {
    // Text starting with "hex:" would be read back as escaped bytes, so it is refused here and
    // valueToJson escapes it instead.
    if (text.rfind("hex:", 0) == 0) return false;
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// Returns the JSON for one stored value. An unknown type, or a value whose length does not fit its
// kind, falls back to "hex:" plus its bytes. The read side then restores those bytes unchanged
// whatever the kind.
nlohmann::json valueToJson(CK_ATTRIBUTE_TYPE type, const Bytes& value) {
    const AttrInfo* info = findAttr(type);
    if (!info || !valueLengthFits(type, value.size())) return "hex:" + toHex(value);
    switch (info->kind) {
    // The length was checked above, so exactly sizeof(CK_ULONG) bytes are there to copy. A value
    // with a name in kNamedValues is written as that name, for example CKA_CLASS with
    // CKO_PRIVATE_KEY as "CKO_PRIVATE_KEY". Any other value is written as a plain number.
    case AttrKind::Ulong: {
        CK_ULONG number = 0;
        std::memcpy(&number, value.data(), sizeof number);
        for (const NamedValue& named : kNamedValues)
            if (named.attr == type && named.value == number) return named.name;
        return number;
    }
    case AttrKind::Bool:
        // Anything but 0 or 1 is kept as a number so fault data survives.
        if (value[0] <= 1) return value[0] == 1;
        return value[0];
    case AttrKind::Byte:
        // Byte kinds are written as a JSON number from 0 to 255.
        return value[0];
    case AttrKind::String:
    case AttrKind::Date: {
        // Strings and dates are written as text when possible. Bytes that are not valid UTF-8, or
        // that begin with "hex:", get the escaped form.
        std::string text(value.begin(), value.end());
        if (!keepsAsText(text)) return "hex:" + toHex(value);
        return text;
    }
    case AttrKind::Bytes:
        // Plain byte values are written as hex with no prefix; the Bytes branch of valueFromJson
        // reads them with fromHex.
        return toHex(value);
    }
    // Reached only for a kind value outside the enum.
    return nullptr;
}

// Reverses valueToJson. A string starting with "hex:" is decoded first, before the type is looked
// up, so any type can be restored from that form. Otherwise the catalogue kind decides how the
// JSON is read, and an unknown type accepts only "hex:".
Bytes valueFromJson(CK_ATTRIBUTE_TYPE type, const nlohmann::json& json) {
    if (json.is_string()) {
        const std::string text = json.get<std::string>();
        if (text.rfind("hex:", 0) == 0) return fromHex(std::string_view(text).substr(4));
    }
    const AttrInfo* info = findAttr(type);
    if (!info) throw std::invalid_argument("attribute " + typeName(type) + " needs a hex: value");
    switch (info->kind) {
    case AttrKind::Ulong:
        // A string here must be one of the names listed for this attribute. A name belonging to
        // another attribute is refused, even if its number would fit.
        if (json.is_string()) {
            const std::string text = json.get<std::string>();
            for (const NamedValue& named : kNamedValues)
                if (named.attr == type && text == named.name) return ulongBytes(named.value);
            throw std::invalid_argument("unknown value " + text + " for " + info->name);
        }
        // Numbers are range-checked into CK_ULONG by jsonNumber.
        return ulongBytes(jsonNumber<CK_ULONG>(json));
    case AttrKind::Bool:
        // true and false become CK_TRUE and CK_FALSE. A number is kept as the raw byte, so a
        // stored value of 2 makes the round trip as 2.
        if (json.is_boolean()) return boolBytes(json.get<bool>());
        return Bytes{jsonNumber<unsigned char>(json)};
    case AttrKind::Byte:
        return Bytes{jsonNumber<unsigned char>(json)};
    case AttrKind::String:
    case AttrKind::Date:
        // Dates come back as their text bytes. Their length is not checked here.
        return stringBytes(json.get<std::string>());
    case AttrKind::Bytes:
        // Unprefixed hex is decoded, and an odd digit count or a non-hex character throws.
        return fromHex(json.get<std::string>());
    }
    return {};
}

}  // namespace

// Returns a pointer into the static catalogue, valid for the program's lifetime, or null when the
// type is not listed.
const AttrInfo* findAttr(CK_ATTRIBUTE_TYPE type) {
    for (const AttrInfo& info : kCatalogue)
        if (info.type == type) return &info;
    return nullptr;
}

// Matches names exactly and with case, for example "CKA_LABEL" but not "cka_label".
const AttrInfo* findAttr(std::string_view name) {
    for (const AttrInfo& info : kCatalogue)
        if (name == info.name) return &info;
    return nullptr;
}

// An unknown type accepts any length, because it is only ever stored and written as raw bytes.
bool valueLengthFits(CK_ATTRIBUTE_TYPE type, std::size_t length) {
    const AttrInfo* info = findAttr(type);
    if (!info) return true;
    switch (info->kind) {
    case AttrKind::Ulong: return length == sizeof(CK_ULONG);
    case AttrKind::Bool:
    case AttrKind::Byte: return length == 1;
    // A date is either empty or eight bytes, the length of a CK_DATE.
    case AttrKind::Date: return length == 0 || length == 8;
    case AttrKind::Bytes:
    case AttrKind::String: return true;
    }
    // Reached only for a kind outside the enum, where every length is refused.
    return false;
}

// Stores the number in host byte order and at the native width of CK_ULONG. getUlong and
// valueToJson read it back the same way.
Bytes ulongBytes(CK_ULONG value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

Bytes boolBytes(bool value) { return Bytes{static_cast<unsigned char>(value ? CK_TRUE : CK_FALSE)}; }

Bytes stringBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A value whose size is not that of CK_ULONG is treated as absent, the same as a missing
// attribute.
std::optional<CK_ULONG> getUlong(const AttrMap& attrs, CK_ATTRIBUTE_TYPE type) {
    const auto it = attrs.find(type);
    if (it == attrs.end() || it->second.size() != sizeof(CK_ULONG)) return std::nullopt;
    CK_ULONG value = 0;
    std::memcpy(&value, it->second.data(), sizeof value);
    return value;
}

// A value that is not exactly one byte gives the fallback, the same as an absent one.
bool getBool(const AttrMap& attrs, CK_ATTRIBUTE_TYPE type, bool fallback) {
    const auto it = attrs.find(type);
    if (it == attrs.end() || it->second.size() != 1) return fallback;
    return it->second[0] != 0;
}

std::string toHex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // Writes the high nibble first, in lowercase, so 0xA5 becomes "a5".
        hex.push_back(kDigits[data[i] >> 4]);
        hex.push_back(kDigits[data[i] & 0xf]);
    }
    return hex;
}

// Accepts either letter case, so "0A" and "0a" both give the byte 0x0a. An empty string gives no
// bytes.
Bytes fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
    Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) throw std::invalid_argument("not a hex digit");
        // The high digit fills bits 4 to 7. For "a5", 10 << 4 | 5 gives 0xA5.
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

// Each entry is keyed by typeName, so known types appear by name and unknown ones as "0x..." hex.
nlohmann::json attrsToJson(const AttrMap& attrs) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [type, value] : attrs) json[typeName(type)] = valueToJson(type, value);
    return json;
}

// Throws std::invalid_argument when the input is not an object or a name is unknown, and also for
// the value errors raised by valueFromJson.
AttrMap attrsFromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw std::invalid_argument("attributes must be a JSON object");
    AttrMap attrs;
    for (const auto& [name, value] : json.items()) {
        const CK_ATTRIBUTE_TYPE type = typeFromName(name);
        // Assignment rather than insertion: if a name and a "0x" number both resolve to the same
        // type, the key that comes later in the object's iteration order wins.
        attrs[type] = valueFromJson(type, value);
    }
    return attrs;
}

}  // namespace zvst

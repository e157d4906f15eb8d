// Attribute values as the module keeps them: raw bytes per attribute type,
// plus the catalogue that knows each type's name and value shape, so token
// files stay readable and writes of a wrong size are refused.
#pragma once

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zvst {

using Bytes = std::vector<unsigned char>;
using AttrMap = std::map<CK_ATTRIBUTE_TYPE, Bytes>;

enum class AttrKind { Ulong, Bool, Byte, Bytes, String, Date };

struct AttrInfo {
    CK_ATTRIBUTE_TYPE type;
    const char* name;
    AttrKind kind;
};

// Catalogue entry of a type, or null for a type the module does not know
// (such attributes are still stored, as raw bytes).
const AttrInfo* findAttr(CK_ATTRIBUTE_TYPE type);
const AttrInfo* findAttr(std::string_view name);

// Whether a value of this length fits the type's shape.
bool valueLengthFits(CK_ATTRIBUTE_TYPE type, std::size_t length);

Bytes ulongBytes(CK_ULONG value);
Bytes boolBytes(bool value);
Bytes stringBytes(std::string_view text);

std::optional<CK_ULONG> getUlong(const AttrMap& attrs, CK_ATTRIBUTE_TYPE type);
// A CK_BBOOL attribute is true when its byte is non-zero; absent gives the fallback.
bool getBool(const AttrMap& attrs, CK_ATTRIBUTE_TYPE type, bool fallback);

std::string toHex(const unsigned char* data, std::size_t size);
inline std::string toHex(const Bytes& bytes) { return toHex(bytes.data(), bytes.size()); }
// Throws std::invalid_argument on anything but pairs of hex digits.
Bytes fromHex(std::string_view hex);

// Token-file form: an object mapping names (or "0x..." numbers) to values
// shaped by the catalogue. Throws std::invalid_argument on malformed input.
nlohmann::json attrsToJson(const AttrMap& attrs);
AttrMap attrsFromJson(const nlohmann::json& json);

}  // namespace zvst

// The national extensions: the signing tools of subject and issuer and the
// way the subject was identified.
#include "backend/source/parser/der_parser_exception.h"
#include "backend/source/parser/extension_parsers.h"
#include "backend/source/parser/ossl_to_string.h"

#include <array>
#include <string>
#include <utility>

namespace Backend {
namespace {

using detail::decodeExtension;
using detail::extensionEntry;

// Indexed by the identificationKind integer: 0 is personal and 3 is remoteSystem.
constexpr std::array<const char*, 4> identificationKinds = {"personal", "remoteCert", "remotePassport",
                                                            "remoteSystem"};

std::string optionalText(const ASN1_UTF8STRING* text) {
    return text != nullptr ? ossl_to_string(text) : std::string();
}

}  // namespace

// A decode failure throws; otherwise the value is the string's text.
json parseSubjectSignTool(X509_EXTENSION* extension) {
    json entry = extensionEntry("subjectSignTool", extension);
    const auto tool = decodeExtension<ASN1_UTF8STRING, ASN1_UTF8STRING_free>(extension);
    if (!tool) throw DerParserException("extension value cannot be decoded");
    entry["value"] = ossl_to_string(tool.get());
    return entry;
}

// All four fields are always written, in a fixed order; an absent one becomes an empty string.
json parseIssuerSignTool(X509_EXTENSION* extension) {
    json entry = extensionEntry("issuerSignTool", extension);
    const auto tools = decodeExtension<ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL_free>(extension);
    if (!tools) throw DerParserException("extension value cannot be decoded");
    json value = json::object();
    value["signTool"] = optionalText(tools->signTool);
    value["cATool"] = optionalText(tools->cATool);
    value["signToolCert"] = optionalText(tools->signToolCert);
    value["cAToolCert"] = optionalText(tools->cAToolCert);
    entry["value"] = std::move(value);
    return entry;
}

json parseIdentificationKind(X509_EXTENSION* extension) {
    json entry = extensionEntry("identificationKind", extension);
    // Read raw: OpenSSL has no decoder for it. The content must be the DER of
    // a one-byte INTEGER.
    const ASN1_OCTET_STRING* content = X509_EXTENSION_get_data(extension);
    // The length is checked before any byte is read, so the three reads below stay inside the
    // content. The content must be exactly 02 01 nn: INTEGER tag, length 1, one content byte.
    // Example: 02 01 02 gives remotePassport, while 02 01 04 throws as out of range.
    const unsigned char* bytes = ASN1_STRING_get0_data(content);
    if (ASN1_STRING_length(content) != 3) throw DerParserException("identificationKind value has unexpected format");
    if (bytes[0] != V_ASN1_INTEGER) throw DerParserException("identificationKind value is not an integer");
    if (bytes[1] != 1) throw DerParserException("identificationKind value is larger than expected");
    const unsigned kind = bytes[2];
    if (kind >= identificationKinds.size())
        throw DerParserException("invalid identification kind value: " + std::to_string(kind));
    entry["value"] = identificationKinds[kind];
    return entry;
}

}  // namespace Backend

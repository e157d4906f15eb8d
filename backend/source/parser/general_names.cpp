/*
 * Turns GENERAL_NAMES into JSON arrays of {"id", "value"} entries, and builds the opening of every
 * dedicated extension entry. Each general-name type maps to a fixed id: text types keep their
 * string, binary ones become hex, directory names reuse parseName and IP addresses go through
 * ip_to_string. Names of an unknown type are logged and left out of the array.
 */
#include "backend/log.h"
#include "backend/source/parser/extension_parsers.h"
#include "backend/source/parser/ossl_to_string.h"

#include <string>

namespace Backend {
namespace {

// The assigner's and the party name's hex are joined with no separator between them.
std::string ediPartyNameText(const EDIPARTYNAME* name) {
    // The assigner is optional; without it the party name stands alone.
    std::string text = name->nameAssigner != nullptr ? ossl_to_hex_string(name->nameAssigner) : std::string();
    if (name->partyName != nullptr) text += ossl_to_hex_string(name->partyName);
    return text;
}

// Empty for a type outside the general-name choice.
json generalName(const GENERAL_NAME* name) {
    // An otherName becomes an object of its type identifier text and its value's bytes as hex.
    switch (name->type) {
        case GEN_OTHERNAME: {
            json value = json::object();
            value["typeId"] = ossl_to_string(name->d.otherName->type_id);
            value["value"] = ossl_to_hex_string(name->d.otherName->value);
            return {{"id", "otherName"}, {"value", std::move(value)}};
        }
        case GEN_EMAIL:
            return {{"id", "rfc822Name"}, {"value", ossl_to_string(name->d.rfc822Name)}};
        case GEN_DNS:
            return {{"id", "dNSName"}, {"value", ossl_to_string(name->d.dNSName)}};
        case GEN_X400:
            return {{"id", "x400Address"}, {"value", ossl_to_hex_string(name->d.x400Address)}};
        case GEN_DIRNAME:
            return {{"id", "directoryName"}, {"value", parseName(name->d.directoryName)}};
        case GEN_EDIPARTY:
            return {{"id", "ediPartyName"}, {"value", ediPartyNameText(name->d.ediPartyName)}};
        case GEN_URI:
            return {{"id", "uniformResourceIdentifier"}, {"value", ossl_to_string(name->d.uniformResourceIdentifier)}};
        case GEN_IPADD:
            return {{"id", "iPAddress"}, {"value", ip_to_string(name->d.iPAddress)}};
        case GEN_RID:
            return {{"id", "registeredID"}, {"value", ossl_to_string(name->d.registeredID)}};
        default:
            log("unexpected general name type: " + std::to_string(name->type));
            return {};
    }
}

}  // namespace

json parseGeneralNames(const GENERAL_NAMES* names) {
    json result;
    // A null list counts as zero names, so the result stays null.
    const int count = names != nullptr ? sk_GENERAL_NAME_num(names) : 0;
    for (int i = 0; i < count; ++i) {
        json entry = generalName(sk_GENERAL_NAME_value(names, i));
        // Null entries come from unknown name types and are skipped, so the array may be shorter
        // than the stack.
        if (!entry.is_null()) result.push_back(std::move(entry));
    }
    return result;
}

namespace detail {

// The dedicated parsers add "value" to this entry; the id is the caller's text, not read from the
// extension.
json extensionEntry(const char* id, const X509_EXTENSION* extension) {
    json entry = json::object();
    entry["id"] = id;
    entry["critical"] = X509_EXTENSION_get_critical(extension) != 0;
    return entry;
}

}  // namespace detail
}  // namespace Backend

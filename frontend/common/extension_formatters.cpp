// The rows of a certificate's extensions: one formatter per extension the
// display knows, a plain row for any other, and "Not set" key-period rows
// when the certificate has no private key usage period.
#include "frontend/common/extend_object_json_parser.h"

#include "frontend/common/display_text.h"
#include "frontend/common/label_lookup.h"
#include "frontend/common/translation.h"

#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

namespace Utils {

namespace {

using json = ExtendObjectJsonParser::json;
using Records = ExtendObjectJsonParser::Records;
using LabelTable = ExtendObjectJsonParser::LabelTable;
using Labels::emptyDefault;

// Takes the whole extension object {"id", "critical", "value"}.
using Formatter = Records (*)(const json& extension);
// Rows for an extension the certificate lacks.
using DefaultRows = Records (*)();

// The process-wide tables of the parser; these formatters read and grow them, so they share its
// GUI-thread-only rule.
ExtendObjectJsonParser::LabelTables& tables()
{
    return ExtendObjectJsonParser::labelTables();
}

// An absent "critical" gives no flag at all, which differs from false. A "critical" that is not a
// boolean raises the JSON library's type error, and that error ends the walk in
// ExtendObjectJsonParser::parse.
std::optional<bool> parseExtension(const json& extension)
{
    const auto critical = extension.find("critical");
    if (critical == extension.end()) {
        return std::nullopt;
    }
    return critical->get<bool>();
}

// The writer leaves "value" out when there is nothing in it (no key usage
// bit set, say): that reads as null, shown as an empty text.
const json& valueOf(const json& extension)
{
    // A function-local static, so the returned reference outlives the call; a default-constructed
    // json is null.
    static const json none;
    const auto value = extension.find("value");
    return value == extension.end() ? none : *value;
}

std::string textOf(const json& value)
{
    // Null gives the empty text; any other value that is not a string raises a type error.
    return value.is_null() ? std::string() : value.get<std::string>();
}

Records oneRow(const char* labelKey, std::string value, const json& extension)
{
    return {{emptyDefault(tables().extensionLabels, labelKey), std::move(value), parseExtension(extension)}};
}

// Drops the separator after the last element.
std::string withoutLastSeparator(std::string text)
{
    // Each element appends ", ", so a non-empty list always ends with it. For example, "a, b, "
    // becomes "a, b". An empty text is returned unchanged.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) {
        text.resize(text.size() - 2);
    }
    return text;
}

// The mapped elements joined by ", "; an object gives its member values,
// a lone string is its own single element.
template <typename MapText>
std::string parseStringArray(const json& list, MapText mapText)
{
    std::string text = DisplayText::reserved();
    // Iterating null yields no elements, so a missing value gives the empty text; iterating a
    // string yields that one string.
    for (const auto& element : list) {
        text += mapText(element.template get<std::string>());
        text += ", ";
    }
    return withoutLastSeparator(std::move(text));
}

std::string parseArray(const json& list, const LabelTable& table)
{
    // An element the table lacks falls back through keyDefault, the same lookup localizedValue
    // uses for its ids.
    return parseStringArray(list, [&table](const std::string& key) { return Labels::keyDefault(table, key); });
}

// "label = value" per member, the value as compact JSON. A member the table
// does not name ends the walk.
std::string formatObject(const json& object, const LabelTable& table)
{
    std::string text = DisplayText::reserved();
    for (const auto& member : object.items()) {
        text += Labels::strict(table, member.key()) + " = ";
        // An indent of -1 gives compact one-line JSON, and the replace handler swaps invalid UTF-8
        // instead of throwing. For example, true shows as "label = true", 3 as "label = 3", and
        // the string x as "label = "x"" with its quotes.
        text += member.value().dump(-1, ' ', false, json::error_handler_t::replace) + ", ";
    }
    return withoutLastSeparator(std::move(text));
}

// Each name is {"id", "value"}. A directoryName value is a name object, an otherName value is
// {"typeId", "value"}, and any other kind's value must be a string.
std::string formatGeneralNames(const json& names)
{
    auto& labels = tables().generalNameLabels;
    std::string text = DisplayText::reserved();
    for (const auto& name : names) {
        const auto kind = name.at("id").get<std::string>();
        const json& value = name.at("value");
        if (kind == "directoryName") {
            text += ExtendObjectJsonParser::formatName(value) + "\n";
        } else if (kind == "otherName") {
            text += emptyDefault(labels, kind) + "(" + value.at("typeId").get<std::string>() +
                    ") = " + value.at("value").get<std::string>() + "\n";
        } else {
            text += emptyDefault(labels, kind) + " = " + value.get<std::string>() + "\n";
        }
    }
    // Trimming drops the last line break; with no names the text is empty.
    return DisplayText::trimmed(text);
}

// Certificates valid for a number of months carry it as the OID's last arc.
std::string keyPurposeText(const std::string& oid)
{
    // For example, "1.2.643.3.7.0.1.12" has 12 as its last arc, so months is 12.
    static const std::string monthsPrefix = "1.2.643.3.7.0.1.";
    if (oid.size() >= monthsPrefix.size() && oid.compare(0, monthsPrefix.size(), monthsPrefix) == 0) {
        // strtol reads the leading digits after the prefix; a suffix with no digits gives 0.
        const long months = std::strtol(oid.c_str() + monthsPrefix.size(), nullptr, 10);
        // The count picks the singular or plural form. Then every "{1}" in the translation is
        // replaced, and the search resumes after the inserted number. For example, 12 gives
        // "Certificate valid for 12 months" when no translation applies.
        std::string text =
            translatePluralToQString("Certificate valid for {1} month", "Certificate valid for {1} months", months)
                .toStdString();
        const std::string number = std::to_string(months);
        for (auto at = text.find("{1}"); at != std::string::npos; at = text.find("{1}", at + number.size())) {
            text.replace(at, 3, number);
        }
        return text;
    }
    // Any other purpose OID is looked up in the key purpose table.
    return Labels::keyDefault(tables().keyPurposeLabels, oid);
}

Records parseSubjectKeyIdentifier(const json& extension)
{
    return oneRow("subjectKeyIdentifier", textOf(valueOf(extension)), extension);
}

Records parseSubjectSignTool(const json& extension)
{
    return oneRow("subjectSignTool", textOf(valueOf(extension)), extension);
}

Records parseIdentificationKind(const json& extension)
{
    const json& value = valueOf(extension);
    // A null value gives an empty text without a lookup; any other value must be a string.
    return oneRow("identificationKind",
                  value.is_null() ? std::string() : emptyDefault(tables().identificationKindLabels, value.get<std::string>()),
                  extension);
}

Records parseKeyUsage(const json& extension)
{
    // The value is a list of bit names, each shown through the key usage table.
    return oneRow("keyUsage", parseArray(valueOf(extension), tables().keyUsageLabels), extension);
}

Records parseCertificatePolicies(const json& extension)
{
    return oneRow("certificatePolicies", parseArray(valueOf(extension), tables().policyLabels), extension);
}

Records parseInfoAccess(const json& extension)
{
    return oneRow("infoAccess", parseArray(valueOf(extension), tables().infoAccessLabels), extension);
}

Records parseExtendedKeyUsage(const json& extension)
{
    return oneRow("extKeyUsage", parseStringArray(valueOf(extension), keyPurposeText), extension);
}

Records parseBasicConstraints(const json& extension)
{
    return oneRow("basicConstraints", formatObject(valueOf(extension), tables().basicConstraintsLabels), extension);
}

Records parseIssuerSignTool(const json& extension)
{
    return oneRow("issuerSignTool", formatObject(valueOf(extension), tables().signToolLabels), extension);
}

Records parseAltName(const json& extension)
{
    // One formatter serves both alt-name extensions, and the label is looked up by the extension's
    // own id.
    const auto id = extension.at("id").get<std::string>();
    return {{emptyDefault(tables().extensionLabels, id), formatGeneralNames(valueOf(extension)), parseExtension(extension)}};
}

// One line per member; the issuer's names have no label line of their own.
Records parseAuthorityKeyIdentifier(const json& extension)
{
    std::string text = DisplayText::reserved();
    // A missing value reads as null, which has no items, so the row's text stays empty.
    for (const auto& member : valueOf(extension).items()) {
        if (member.key() == "certIssuer") {
            text += formatGeneralNames(member.value()) + "\n";
        } else {
            text += emptyDefault(tables().authorityKeyIdLabels, member.key()) + " = " +
                    member.value().get<std::string>() + "\n";
        }
    }
    return oneRow("authorityKeyIdentifier", std::move(text), extension);
}

// Only the first distribution point is shown, as labelled sections.
Records parseCrlDistributionPoints(const json& extension)
{
    const json& points = valueOf(extension);
    std::string text = DisplayText::reserved();
    // An empty list, or a missing value that reads as null, gives one row with an empty text.
    if (points.begin() == points.end()) {
        return oneRow("cRLDistributionPoints", std::move(text), extension);
    }
    const json& point = *points.begin();
    auto& labels = tables().crlDistributionPointLabels;
    // Sections are separated by a line break, and each section starts with its label and a colon
    // on a line of its own.
    const auto addSection = [&](const char* key, const std::string& content) {
        if (!text.empty()) {
            text += "\n";
        }
        text += emptyDefault(labels, key) + ":\n" + content;
    };

    // A point that has "distributionPoint" never shows "cRLIssuer", even when both are present.
    if (point.contains("distributionPoint")) {
        const json& name = point.at("distributionPoint");
        if (name.contains("fullName")) {
            addSection("fullName", formatGeneralNames(name.at("fullName")));
        }
        if (name.contains("nameRelativeToCRLIssuer")) {
            addSection("nameRelativeToCRLIssuer", ExtendObjectJsonParser::formatName(name.at("nameRelativeToCRLIssuer")));
        }
    } else if (point.contains("cRLIssuer")) {
        addSection("cRLIssuer", formatGeneralNames(point.at("cRLIssuer")));
    }
    // The reasons section is added whichever of the branches above ran.
    if (point.contains("reasons")) {
        addSection("reasons", parseArray(point.at("reasons"), tables().crlReasonLabels));
    }
    return oneRow("cRLDistributionPoints", std::move(text), extension);
}

// The two key-period rows always come as a pair and carry the same critical flag.
Records keyPeriodRows(std::string from, std::string until, std::optional<bool> critical)
{
    auto& labels = tables().extensionLabels;
    return {
        {emptyDefault(labels, "privateKeyUsageNotBefore"), std::move(from), critical},
        {emptyDefault(labels, "privateKeyUsageNotAfter"), std::move(until), critical},
    };
}

Records parsePrivateKeyUsagePeriod(const json& extension)
{
    const json& value = valueOf(extension);
    // A date that is missing, or a value that is not an object, shows "Not set". For example, a
    // period with only notAfter gives a "Not set" start and a formatted end.
    const auto dateOrNotSet = [&value](const char* key) {
        if (value.is_object() && value.contains(key)) {
            return ExtendObjectJsonParser::formatDate(value.at(key).get<std::string>());
        }
        return Labels::strict(tables().commonLabels, std::string("Not set"));
    };
    return keyPeriodRows(dateOrNotSet("notBefore"), dateOrNotSet("notAfter"), parseExtension(extension));
}

Records defaultPrivateKeyUsagePeriod()
{
    const std::string& notSet = Labels::strict(tables().commonLabels, std::string("Not set"));
    // There is no extension to take the flag from, so the rows get false rather than the absent
    // flag a missing member gives.
    return keyPeriodRows(notSet, notSet, false);
}

const std::unordered_map<std::string, Formatter>& extensionHandlers()
{
    // Keyed by the extension id text; an id missing here gets the plain row in parseExtensions.
    static const std::unordered_map<std::string, Formatter> handlers = {
        {"authorityKeyIdentifier", parseAuthorityKeyIdentifier},
        {"subjectKeyIdentifier", parseSubjectKeyIdentifier},
        {"keyUsage", parseKeyUsage},
        {"certificatePolicies", parseCertificatePolicies},
        {"subjectAltName", parseAltName},
        {"issuerAltName", parseAltName},
        {"basicConstraints", parseBasicConstraints},
        {"extKeyUsage", parseExtendedKeyUsage},
        {"privateKeyUsagePeriod", parsePrivateKeyUsagePeriod},
        {"cRLDistributionPoints", parseCrlDistributionPoints},
        {"identificationKind", parseIdentificationKind},
        {"subjectSignTool", parseSubjectSignTool},
        {"issuerSignTool", parseIssuerSignTool},
        {"infoAccess", parseInfoAccess},
    };
    return handlers;
}

const std::map<std::string, DefaultRows>& extensionDefaults()
{
    // Extensions that still get rows when the certificate lacks them. std::map fixes the order in
    // which their rows are appended.
    static const std::map<std::string, DefaultRows> defaults = {
        {"privateKeyUsagePeriod", defaultPrivateKeyUsagePeriod},
    };
    return defaults;
}

} // namespace

ExtendObjectJsonParser::Records ExtendObjectJsonParser::parseExtensions(const json& member)
{
    const auto& handlers = extensionHandlers();
    const auto& defaults = extensionDefaults();
    Records records;
    // The ids from defaults that the certificate does carry, so their default rows are not added
    // as well.
    std::set<std::string> seen;
    const auto append = [&records](Records rows) {
        records.insert(records.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    };

    // at throws when the member lacks "extensions", and each element needs a string "id". Such an
    // exception leaves parseExtensions, and the rows built so far are dropped with it.
    for (const auto& extension : member.at("extensions")) {
        const auto id = extension.at("id").get<std::string>();
        const auto handler = handlers.find(id);
        if (handler != handlers.end()) {
            append(handler->second(extension));
        } else {
            // An extension the display does not know: its OID and hexadecimal content.
            records.push_back({id, textOf(valueOf(extension)), parseExtension(extension)});
        }
        // An id is marked whether or not a handler formatted it, so an extension the certificate
        // has never gets its default rows as well.
        if (defaults.contains(id)) {
            seen.insert(id);
        }
    }
    // Default rows come after every extension row, in the map's key order.
    for (const auto& [id, rows] : defaults) {
        if (!seen.contains(id)) {
            append(rows());
        }
    }
    return records;
}

} // namespace Utils

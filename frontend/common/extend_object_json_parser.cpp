// The walk over the top level of an object description, its field rows, and
// the name and date texts the extension rows share.
#include "frontend/common/extend_object_json_parser.h"

#include "frontend/common/certificate_validity.h"
#include "frontend/common/display_text.h"
#include "frontend/common/label_lookup.h"
#include "frontend/common/translation.h"

#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace Utils {

namespace {

using json = ExtendObjectJsonParser::json;
using Records = ExtendObjectJsonParser::Records;
using Labels::emptyDefault;

// Takes a one-member object: the top-level key with a copy of its value.
using FieldHandler = Records (*)(const json& member);

ExtendObjectJsonParser::LabelTables& tables()
{
    return ExtendObjectJsonParser::labelTables();
}

Records parseString(const json& member)
{
    const auto field = member.begin();
    return {{emptyDefault(tables().topLevelLabels, field.key()), field.value().get<std::string>(), {}}};
}

// An algorithm the table does not name shows, and is kept, as its own text.
Records parseSignatureAlgorithm(const json& member)
{
    const auto name = member.begin().value().get<std::string>();
    const auto entry = tables().signatureAlgorithmLabels.try_emplace(name, name).first;
    return {{emptyDefault(tables().topLevelLabels, "signatureAlgorithm"), entry->second, {}}};
}

Records parseDistinguishedName(const json& member)
{
    const auto field = member.begin();
    return {{emptyDefault(tables().topLevelLabels, field.key()), ExtendObjectJsonParser::formatName(field.value()), {}}};
}

Records parseValidity(const json& member)
{
    Records records;
    for (const auto& date : member.begin().value().items()) {
        records.push_back({emptyDefault(tables().validityLabels, date.key()),
                           ExtendObjectJsonParser::formatDate(date.value().get<std::string>()),
                           {}});
    }
    return records;
}

// {"algorithm": {"id", "parameters"}, "value"}; null when the writer could
// not decode the key, which leaves nothing to show.
Records parsePublicKeyInfo(const json& member)
{
    const json& keyInfo = member.begin().value();
    if (keyInfo.is_null()) {
        return {};
    }
    auto& labels = tables().publicKeyLabels;
    const json& algorithm = keyInfo.at("algorithm");
    const auto id = algorithm.at("id").get<std::string>();

    Records records;
    records.push_back({emptyDefault(labels, "value"), keyInfo.at("value").get<std::string>(), {}});
    // An algorithm the table does not name shows its OID text.
    records.push_back({emptyDefault(labels, "id"), Labels::keyDefault(labels, id), {}});
    const auto parameters = algorithm.find("parameters");
    if (parameters != algorithm.end()) {
        if (id == "rsa") {
            records.back().value += ", " + parameters->dump();
        } else {
            records.push_back({emptyDefault(labels, "parameters"), parameters->get<std::string>(), {}});
        }
    }
    return records;
}

Records parseExtensionList(const json& member)
{
    return ExtendObjectJsonParser::parseExtensions(member);
}

const std::unordered_map<std::string, FieldHandler>& fieldHandlers()
{
    static const std::unordered_map<std::string, FieldHandler> handlers = {
        {"serialNumber", parseString},
        {"signatureAlgorithm", parseSignatureAlgorithm},
        {"issuer", parseDistinguishedName},
        {"validity", parseValidity},
        {"subject", parseDistinguishedName},
        {"subjectPublicKeyInfo", parsePublicKeyInfo},
        {"issuerUniqueId", parseString},
        {"subjectUniqueId", parseString},
        {"extensions", parseExtensionList},
        {"name", parseString},
        {"keyInfo", parsePublicKeyInfo},
    };
    return handlers;
}

// The subject's common name heads the rows; a subject without one (or an
// empty subject, written as null) has no such row.
void addCommonName(const json& object, Records& records)
{
    const auto subject = object.find("subject");
    if (subject == object.end() || !subject->is_object()) {
        return;
    }
    const auto commonName = subject->find("commonName");
    if (commonName != subject->end()) {
        records.push_back({translateToQString("Common name").toStdString(), commonName->get<std::string>(), {}});
    }
}

std::string twoDigits(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

} // namespace

ExtendObjectJsonParser::Records ExtendObjectJsonParser::parse(const json& object) const
{
    Records records;
    // A failure ends the walk: the rows of the members before it stay.
    try {
        if (!object.is_object()) {
            return records;
        }
        addCommonName(object, records);
        const auto& handlers = fieldHandlers();
        for (const auto& field : object.items()) {
            const auto handler = handlers.find(field.key());
            if (handler == handlers.end()) {
                break;
            }
            json member = json::object();
            member[field.key()] = field.value();
            Records rows = handler->second(member);
            records.insert(records.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
    } catch (...) {
    }
    return records;
}

std::string ExtendObjectJsonParser::localizedValue(const json& object, const std::string& pointer) const
{
    try {
        const json& found = object.at(json::json_pointer(pointer));
        if (!found.is_string()) {
            return {};
        }
        return Labels::keyDefault(tables().publicKeyLabels, found.get_ref<const std::string&>());
    } catch (...) {
        return {};
    }
}

std::string ExtendObjectJsonParser::formatName(const json& name)
{
    std::string text = DisplayText::reserved();
    const auto& labels = tables().nameLabels;
    for (const auto& attribute : name.items()) {
        const auto label = labels.find(attribute.key());
        if (label != labels.end()) {
            text += label->second + " = " + attribute.value().get<std::string>() + "\n";
            continue;
        }
        // An attribute known only by its OID; its value may be a list.
        text += attribute.key() + " = ";
        bool first = true;
        for (const auto& element : attribute.value()) {
            if (!first) {
                text += ", ";
            }
            text += element.get<std::string>();
            first = false;
        }
        text += "\n";
    }
    return DisplayText::trimmed(text);
}

std::string ExtendObjectJsonParser::formatDate(const std::string& date)
{
    // Fields the text does not give stay zero.
    const std::tm time = parseDateTime(date);

    const std::string& month = Labels::strict(tables().monthNames, time.tm_mon);
    const std::string& yearMark = Labels::strict(tables().commonLabels, std::string("y."));
    std::string text = DisplayText::reserved();
    text += twoDigits(time.tm_mday) + " " + month + " " + std::to_string(time.tm_year + 1900) + " " + yearMark;
    text += " " + twoDigits(time.tm_hour) + ":" + twoDigits(time.tm_min) + ":" + twoDigits(time.tm_sec);
    return text;
}

} // namespace Utils

// The summaries of the certificates page: one per certificate or key pair,
// made from the object's JSON description.
#include "frontend/app/pages/certificates.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/pages/object_page_support.h"
#include "frontend/common/extend_object_json_parser.h"
#include "frontend/common/translation.h"

#include <cstdio>
#include <ctime>

namespace Page {

namespace {

using json = nlohmann::ordered_json;

// Returns null when the path is missing or ends at something other than a string, so callers can
// test the result directly in an if.
const json* stringAt(const json& object, const char* pointer)
{
    const json::json_pointer where(pointer);
    if (!object.contains(where)) {
        return nullptr;
    }
    const json& value = object.at(where);
    return value.is_string() ? &value : nullptr;
}

// The subject's common name; for a certificate without one, its first
// subject attribute, else its serial number, so it can still be listed.
QString certificateName(const json& object)
{
    if (const json* commonName = stringAt(object, "/subject/commonName")) {
        return QString::fromStdString(commonName->get<std::string>());
    }
    // ordered_json keeps document order, so "first" means the first string attribute as written in
    // the JSON.
    if (const auto subject = object.find("subject"); subject != object.end() && subject->is_object()) {
        for (const auto& [key, value] : subject->items()) {
            if (value.is_string()) {
                return QString::fromStdString(value.get<std::string>());
            }
        }
    }
    if (const json* serial = stringAt(object, "/serialNumber")) {
        return QString::fromStdString(serial->get<std::string>());
    }
    // An empty name results only when there is no common name, no string subject attribute and no
    // string serial number.
    return {};
}

// A description without a validity period gives no date line.
Utils::CertificateValidity certificateValidity(const json& object)
{
    // Without a validity member, an empty validity is returned and getValidity is never called.
    if (!object.is_object() || !object.contains("validity")) {
        return {};
    }
    return Utils::getValidity(object);
}

} // namespace

// The issuer's common name, when present, becomes the subtitle. Key validity is added only for
// CertificateWithKey. The actions run View, then Delete in control mode, then Export.
Primitives::ObjectShortDesc* Certificates::makeCertificateItem(Backend::Types::oid_t id, const json& object, int type)
{
    Primitives::ObjectShortDesc::Description description;
    description.name = certificateName(object);
    description.type = type;
    if (const json* issuer = stringAt(object, "/issuer/commonName")) {
        description.subtitle = QString::fromStdString(issuer->get<std::string>());
    }
    description.certificate = makeValidityText(certificateValidity(object));
    if (type == static_cast<int>(Backend::Types::Object::ObjectType::CertificateWithKey)) {
        description.key = makeValidityText(Utils::getKeyValidity(object));
    }
    std::vector<Primitives::CertMenuEntry::EntryType> actions{Primitives::CertMenuEntry::View};
    if (controlMode()) {
        actions.push_back(Primitives::CertMenuEntry::Delete);
    }
    actions.push_back(Primitives::CertMenuEntry::Export);
    auto* item = new Primitives::ObjectShortDesc(id, description);
    item->setActions(actions);
    return item;
}

Primitives::ObjectShortDesc* Certificates::makeKeyPairItem(Backend::Types::oid_t id, const json& object)
{
    Primitives::ObjectShortDesc::Description description;
    // A key pair without a name member is titled "Key pair" followed by its localized algorithm
    // id.
    if (object.is_object() && object.contains("name")) {
        description.name = QString::fromStdString(object.at("name").get<std::string>());
    } else {
        Utils::ExtendObjectJsonParser::fieldLabels();
        description.name = translateToQString("Key pair") + " " +
                           QString::fromStdString(
                               Utils::ExtendObjectJsonParser().localizedValue(object, "/keyInfo/algorithm/id"));
    }
    description.type = static_cast<int>(Backend::Types::Object::ObjectType::KeyPair);
    std::vector<Primitives::CertMenuEntry::EntryType> actions{Primitives::CertMenuEntry::View};
    if (controlMode()) {
        actions.push_back(Primitives::CertMenuEntry::Delete);
    }
    auto* item = new Primitives::ObjectShortDesc(id, description);
    item->setActions(actions);
    return item;
}

std::optional<Primitives::ObjectShortDesc::Validity>
Certificates::makeValidityText(const Utils::CertificateValidity& validity)
{
    // The status is computed against the current time and decides which date is shown: notBefore
    // for a certificate that is not yet valid, notAfter otherwise.
    const int status = Utils::validityStatus(validity, std::time(nullptr));
    std::optional<std::tm> date;
    switch (status) {
    case Utils::Expired:
        date = validity.notAfter;
        break;
    case Utils::NotYetValid:
        date = validity.notBefore;
        break;
    default:
        date = validity.notAfter;
        break;
    }
    // A missing chosen date gives no validity line at all.
    if (!date) {
        return std::nullopt;
    }
    char text[32];
    // tm_mon is zero-based and tm_year counts from 1900, so tm_mday 5 with tm_mon 0 prints as
    // "05.01." followed by the full year.
    std::snprintf(text, sizeof text, "%02d.%02d.%d", date->tm_mday, date->tm_mon + 1, date->tm_year + 1900);
    return Primitives::ObjectShortDesc::Validity{status, QString::fromLatin1(text)};
}

} // namespace Page

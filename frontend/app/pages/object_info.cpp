/*
 * Builds the information page of one certificate or key pair. updateContent reads the object,
 * parses its JSON description into labelled records and adds one row per record; the "Public key"
 * row gets a copy action. The folded row at the end starts the unlock path: onShowExtraInfo either
 * reports that the User PIN must be changed, asks for the PIN (its prompt's close runs
 * recheckLogin), or calls showExtraInfo, which sets the flag and rebuilds so that
 * addAdditionalFields reads the extended info. The kind set during each rebuild decides the title
 * and whether Export is offered.
 */
#include "frontend/app/pages/object_info.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/pages/object_page_support.h"
#include "frontend/common/extend_object_json_parser.h"
#include "frontend/common/translation.h"
#include "frontend/common/widget_utils.h"
#include "frontend/primitives/cert_or_key_pair_data.h"
#include "frontend/primitives/cert_or_key_pair_key.h"
#include "frontend/primitives/helm_params.h"

#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace Page {

namespace {

using ObjectType = Backend::Types::Object::ObjectType;
using KeyState = Backend::Types::ObjectInfoEx::State;

// The static map is built and translated on the first call only; at() throws std::out_of_range for
// an unlisted state, which the std::exception handler in addAdditionalFields catches.
const QString& keyStateText(KeyState state)
{
    static const std::map<KeyState, QString> texts{
        {KeyState::Extractable, translateToQString("Extractable = Yes")},
        {KeyState::NotExtractable, translateToQString("Extractable = No")},
        {KeyState::NoPrivateKey, translateToQString("There is no private key on token")},
        {KeyState::MarvoCspObject, translateToQString("Getting info about MarvoCSP objects not supported")},
    };
    return texts.at(state);
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

ObjectInfo::ObjectInfo(Backend::Types::tid_t tid, Backend::Types::oid_t oid, QWidget* parent)
    : Page(parent)
    , tid(tid)
    , oid(oid)
    , layout(new QVBoxLayout(this))
{
    layout->setContentsMargins(HelmParams::scaled(16), HelmParams::scaled(12), HelmParams::scaled(16),
                               HelmParams::scaled(12));
    layout->setSpacing(0);
    updateContent();
}

QString ObjectInfo::title() const
{
    // kind is set by updateContent from the object's type: 0 for either certificate type, 1 for a
    // key pair.
    switch (kind) {
    case 0:
        return translateToQString("Information about certificate");
    case 1:
        return translateToQString("Information about key pair");
    }
    return {};
}

std::list<Primitives::ContextArea::Button> ObjectInfo::buttons() const
{
    // Only certificates offer Export.
    if (kind == 0) {
        return {{Primitives::ContextArea::Export, true}};
    }
    return {};
}

void ObjectInfo::onButtonPressed(Primitives::ContextArea::ItemType buttonType)
{
    if (buttonType == Primitives::ContextArea::Export) {
        onExportPressed();
    }
}

void ObjectInfo::onExportPressed()
{
    // A slot: nothing may escape.
    try {
        showTokenDialog(new ExportCertDialog(oid), tid);
    } catch (const std::exception& e) {
        Backend::log("ObjectInfo::onExportPressed failed", e.what());
    }
}

bool ObjectInfo::extraInfoShown() const
{
    return extraInfoShown_;
}

void ObjectInfo::updateContent()
{
    // Read first: a page whose object is gone keeps what it shows.
    const Backend::Types::Object object = Backend::getObjectInfo(oid);
    // Parsing also comes before the clear, so a malformed description throws while the old content
    // is still shown.
    const auto description = nlohmann::ordered_json::parse(object.json);
    clearLayout(layout);
    Utils::ExtendObjectJsonParser::fieldLabels();
    const Utils::ExtendObjectJsonParser::Records records = Utils::ExtendObjectJsonParser().parse(description);

    const std::string publicKeyLabel = translateToQString("Public key").toStdString();
    std::vector<Primitives::DescTable::FieldDesc> rows;
    for (const auto& record : records) {
        // The public key row is recognised by its translated label, so only that row gets a copy
        // action.
        const bool copyable = record.label == publicKeyLabel;
        auto* value = new Primitives::CertOrKeyPairData(fromUtf8(record.value), copyable, false);
        if (copyable) {
            connect(value, &Primitives::CertOrKeyPairData::copyRequested, this,
                    [text = record.value] { copyToClipboard(text); });
        }
        rows.push_back({new Primitives::CertOrKeyPairKey(fromUtf8(record.label)), value});
    }

    // The folded row stays empty until unlocked; its spoilerRequested signal starts the PIN check
    // in onShowExtraInfo.
    auto* folded = new Primitives::CertOrKeyPairData(QString(), false, true);
    connect(folded, &Primitives::CertOrKeyPairData::spoilerRequested, this, &ObjectInfo::onShowExtraInfo);
    // This runs before the folded row is pushed, so key date rows appear above it.
    addAdditionalFields(rows, folded, object.type);
    switch (object.type) {
    case ObjectType::CertificateWithKey:
    case ObjectType::Certificate:
        kind = 0;
        rows.push_back({new Primitives::CertOrKeyPairKey(translateToQString("Additional certificate parameters")), folded});
        break;
    case ObjectType::KeyPair:
        kind = 1;
        rows.push_back({new Primitives::CertOrKeyPairKey(translateToQString("Additional key parameters")), folded});
        break;
    default:
        // No row takes this widget for other object types, so it is deleted here and no folded row
        // is shown.
        delete folded;
        break;
    }
    layout->addWidget(new Primitives::DescTable(rows, false));
    layout->addStretch(1);
}

void ObjectInfo::addAdditionalFields(std::vector<Primitives::DescTable::FieldDesc>& rows,
                                     Primitives::CertOrKeyPairData* folded, ObjectType type)
{
    // Nothing extended is read until the user has unlocked it.
    if (!extraInfoShown_) {
        return;
    }
    try {
        const Backend::Types::ObjectInfoEx info = Backend::getObjectInfoEx(tid, oid);
        folded->setText(keyStateText(info.state));
        // Dates are added only for key pairs, and each date only when it is present.
        if (type == ObjectType::KeyPair) {
            if (info.validFrom) {
                rows.push_back({new Primitives::CertOrKeyPairKey(translateToQString("Key is valid from")),
                                new Primitives::CertOrKeyPairData(formatDate(info.validFrom), false, false)});
            }
            if (info.validTo) {
                rows.push_back({new Primitives::CertOrKeyPairKey(translateToQString("Key is valid until")),
                                new Primitives::CertOrKeyPairData(formatDate(info.validTo), false, false)});
            }
        }
    } catch (const Backend::BackendInterfaceException&) {
        Backend::log("getObjectInfoEx failed");
        showUnknownError();
    } catch (const std::exception& e) {
        Backend::log("Something went wrong", e.what());
        showUnknownError();
    }
}

QString ObjectInfo::formatDate(const std::optional<std::tm>& date)
{
    if (!date) {
        return {};
    }
    Utils::ExtendObjectJsonParser::fieldLabels();
    const auto& tables = Utils::ExtendObjectJsonParser::labelTables();
    // tm_mon is 0-based and indexes the month table directly, and tm_year counts from 1900, so 124
    // prints as 2024.
    const std::string& month = tables.monthNames.at(date->tm_mon);
    char day[8];
    std::snprintf(day, sizeof day, "%02d", date->tm_mday);
    char time[16];
    // The 16-byte buffer fits " hh:mm:ss" (9 characters) plus the terminator.
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", date->tm_hour, date->tm_min, date->tm_sec);
    return fromUtf8(std::string(day) + " " + month + " " + std::to_string(date->tm_year + 1900) + " ") +
           translateToQString("y.") + QString::fromLatin1(time);
}

void ObjectInfo::onShowExtraInfo()
{
    // A slot: nothing may escape.
    try {
        // The PIN-change check comes first: a User who still has to change the PIN gets that
        // message and no login prompt.
        if (userPinMustBeChanged(Backend::getTokenInfo(tid))) {
            showUserPinMustBeChanged();
            return;
        }
        // Any access level other than User leads to the PIN prompt before anything is unfolded.
        if (Backend::getAccessLevel(tid) != Backend::Types::Token::AccessLevel::User) {
            askUserPin();
            return;
        }
        showExtraInfo();
    } catch (const std::exception& e) {
        Backend::log("ObjectInfo::onShowExtraInfo failed", e.what());
        showUnknownError();
    }
}

void ObjectInfo::askUserPin()
{
    auto* dialog = new AskPinDialog(tid, Backend::UserType::User,
                                    {translateToQString("User authorization"), QString(),
                                     translateToQString("User authorization unavailable")});
    // Also sent when the user closes the prompt: the page looks again.
    connect(dialog, &Primitives::Dialog::closeRequested, this, &ObjectInfo::recheckLogin);
    showTokenDialog(dialog, tid);
}

void ObjectInfo::recheckLogin()
{
    // A slot: nothing may escape.
    try {
        // If the User is still not logged in, nothing happens and the row stays folded.
        if (Backend::getAccessLevel(tid) == Backend::Types::Token::AccessLevel::User) {
            showExtraInfo();
        }
    } catch (const std::exception& e) {
        Backend::log("ObjectInfo::recheckLogin failed", e.what());
        showUnknownError();
    }
}

void ObjectInfo::showExtraInfo()
{
    // The flag is never cleared, so every later rebuild of this page includes the extended fields.
    extraInfoShown_ = true;
    updateContent();
}

} // namespace Page

// Key information of one listed object: whether its private key is on the
// token and may leave it, and the key's own validity dates.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/source/providers/implementations/pkcs_object_parts.h"

#include "pkcs11/object.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <string>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using State = Types::ObjectInfoEx::State;

// CK_DATE is YYYYMMDD in ASCII digits; a part that is no number fails the call.
std::tm calendarDate(const CK_DATE& date) {
    std::tm time{};
    time.tm_year = std::stoi(std::string(std::begin(date.year), std::end(date.year))) - 1900;
    time.tm_mon = std::stoi(std::string(std::begin(date.month), std::end(date.month))) - 1;
    time.tm_mday = std::stoi(std::string(std::begin(date.day), std::end(date.day)));
    std::mktime(&time);
    return time;
}

template <AttributeType T>
std::optional<std::tm> dateOf(const p11::Attributes& attributes) {
    const auto* date = attributes.get<T>();
    if (date == nullptr || !date->value()) return std::nullopt;
    return calendarDate(*date->value());
}

// Objects of the maker's own CSP carry a non-zero vendor mark.
bool anyMarkedByVendorCsp(const std::vector<p11::Object>& objects) {
    for (const p11::Object& object : objects) {
        try {
            const p11::Attributes attributes = object.getAttributes({AttributeType::VendorObjectAttribute});
            const auto* mark = attributes.get<AttributeType::VendorObjectAttribute>();
            if (mark != nullptr && mark->value() != 0) return true;
        } catch (const p11::ObjectHandleInvalidException&) {
            // Gone since the search: it marks nothing.
        }
    }
    return false;
}

}  // namespace

Types::ObjectInfoEx PkcsProvider::getObjectInfoEx(Types::tid_t tid, ProviderObjectId id, std::string_view) {
    const Bytes ckaId = ckaIdOf(id);
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);

    // Private keys are found only while the User is logged in.
    std::vector<p11::Object> keys;
    std::vector<p11::Object> marked;  // where to look for the vendor mark
    if (const std::optional<ProviderObject> listed = objectSharingCkaId(id)) {
        ObjectParts parts = partsOf(session, ckaId, *listed);
        keys = parts.privateKeys.empty() ? parts.undecidedPrivateKeys : parts.privateKeys;
        marked = parts.certificates;
        marked.insert(marked.end(), parts.publicKeys.begin(), parts.publicKeys.end());
    } else {
        keys = session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::PrivateKey),
                                                   p11::AttributeOf<AttributeType::Id>(ckaId)));
        if (keys.empty()) marked = session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Id>(ckaId)));
    }

    Types::ObjectInfoEx info;
    if (keys.empty()) {
        info.state = anyMarkedByVendorCsp(marked) ? State::MarvoCspObject : State::NoPrivateKey;
        return info;
    }

    const p11::Attributes attributes = keys.front().getAttributes(
        {AttributeType::Extractable, AttributeType::StartDate, AttributeType::EndDate});
    // A key that does not say it may leave the token is taken as one that may not.
    const auto* extractable = attributes.get<AttributeType::Extractable>();
    info.state = extractable != nullptr && extractable->value() ? State::Extractable : State::NotExtractable;
    info.validFrom = dateOf<AttributeType::StartDate>(attributes);
    info.validTo = dateOf<AttributeType::EndDate>(attributes);
    return info;
}

}  // namespace Backend

// Deleting an object from the token: everything that carries its CKA_ID, or,
// where other listed objects share that CKA_ID or it is empty, the object's
// own parts found by their contents. A delete takes every part or none:
// whatever would stop it part-way is looked for before anything goes.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "backend/source/providers/implementations/pkcs_object_parts.h"

#include "pkcs11/exceptions.h"
#include "pkcs11/object.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <algorithm>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;

constexpr std::string_view kCryptoProLabelPrefix = "Crypto Pro ";

// A refusal to destroy an object CryptoPro keeps has a status of its own.
[[noreturn]] void refuseDestruction(const p11::Object& object) {
    const p11::Attributes attributes = object.getAttributes({AttributeType::Label});
    const auto* label = attributes.get<AttributeType::Label>();
    if (label != nullptr && label->value().starts_with(kCryptoProLabelPrefix))
        throw BackendException(StatusCode::CryptoProOperationProhibited);
    throw p11::ActionProhibitedException();
}

// Private keys first and what the object is listed by last: should the token
// still fail part-way, the object stays listed and can be deleted again, and
// no private key is left behind unlisted.
int destructionRank(const p11::Object& object) {
    const p11::Attributes attributes = object.getAttributes({AttributeType::Class});
    const auto* objectClass = attributes.get<AttributeType::Class>();
    if (objectClass == nullptr) return 1;
    switch (objectClass->value()) {
    case p11::ObjectClass::PrivateKey: return 0;
    case p11::ObjectClass::PublicKey: return 2;
    case p11::ObjectClass::Certificate: return 3;
    default: return 1;
    }
}

std::vector<p11::Object> inDestructionOrder(std::vector<p11::Object> objects) {
    std::vector<std::pair<int, p11::Object>> ranked;
    for (p11::Object& object : objects) ranked.emplace_back(destructionRank(object), std::move(object));
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<p11::Object> ordered;
    for (auto& entry : ranked) ordered.push_back(std::move(entry.second));
    return ordered;
}

// Refuses up front what the token says it will not destroy.
void checkDestroyable(const std::vector<p11::Object>& objects) {
    for (const p11::Object& object : objects) {
        const p11::Attributes attributes = object.getAttributes({AttributeType::Destroyable});
        const auto* destroyable = attributes.get<AttributeType::Destroyable>();
        if (destroyable != nullptr && !destroyable->value()) refuseDestruction(object);
    }
}

}  // namespace

void PkcsProvider::deleteObject(Types::tid_t tid, ProviderObjectId id, std::string_view) {
    const Bytes ckaId = ckaIdOf(id);
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);
    // Private keys are seen only while the User is logged in: without that
    // login a delete would take the public parts and leave the private key.
    if (session.getState() != CKS_RW_USER_FUNCTIONS) throw BackendException(StatusCode::NotLoggedIn);

    std::vector<p11::Object> parts;
    if (const std::optional<ProviderObject> listed = objectSharingCkaId(id)) {
        ObjectParts found = partsOf(session, ckaId, *listed);
        if (!found.undecidedPrivateKeys.empty()) {
            log("The private key of the object cannot be told apart from others on the token");
            throw BackendException(StatusCode::InternalError);
        }
        for (auto* kind : {&found.privateKeys, &found.publicKeys, &found.certificates})
            std::move(kind->begin(), kind->end(), std::back_inserter(parts));
    } else {
        parts = session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Id>(ckaId)));
    }
    parts = inDestructionOrder(std::move(parts));
    checkDestroyable(parts);
    destroyObjects(session, parts);
}

void PkcsProvider::destroyObjects(p11::Session& session, const std::vector<p11::Object>& objects) {
    for (const p11::Object& object : objects) {
        try {
            session.destroyObject(object.getHandle());
        } catch (const p11::ActionProhibitedException&) {
            refuseDestruction(object);
        }
    }
}

}  // namespace Backend

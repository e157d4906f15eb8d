// Writing certificates and key pairs to the token. Everything that belongs to
// one object shares one CKA_ID; every new object gets a fresh one.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/source/exceptions.h"
#include "backend/source/providers/implementations/pkcs_object_parts.h"
#include "backend/source/providers/implementations/pkcs_object_templates.h"
#include "backend/source/providers/implementations/uuid.h"

#include "pkcs11/object.h"
#include "pkcs11/scope_guard.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using ObjectType = Types::Object::ObjectType;

// Certificates only, matched on class and CKA_ID; public and private keys under the same CKA_ID
// are left out.
std::vector<p11::Object> certificatesWithId(p11::Session& session, const Bytes& ckaId) {
    return session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::Certificate),
                                               p11::AttributeOf<AttributeType::Id>(ckaId)));
}

}  // namespace

// Draws UUIDs until one is not among the CKA_IDs recorded in objectIds_. The map is keyed by
// provider id, so each draw scans every value; the lock is taken per draw and released before the
// next generateUuid call.
Bytes PkcsProvider::generateCkaId() const {
    for (;;) {
        Bytes ckaId = generateUuid();
        std::lock_guard lock(mapsMutex_);
        bool seen = false;
        for (const auto& [id, known] : objectIds_) {
            if (known == ckaId) {
                seen = true;
                break;
            }
        }
        if (!seen) return ckaId;
    }
}

ProviderObject PkcsProvider::importKeyPair(Types::tid_t tid, const ImportData& data, std::string_view, bool) {
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);
    const Bytes ckaId = generateCkaId();

    // A key pair lands whole or not at all.
    ScopeFailureGuard rollBack([&] {
        // Removes whatever carries the new CKA_ID, which covers the key objects and, when it got
        // that far, the certificate.
        const p11::Attributes byId{p11::AttributeOf<AttributeType::Id>(ckaId)};
        for (const p11::Object& object : session.findObjects(byId)) session.destroyObject(object.getHandle());
    });
    createKeyObjects(session, data.key, ckaId);
    createCertificateObject(session, ckaId, data.certificate);

    // The id is issued only after every object exists, so a failed import records nothing.
    // sharesCkaId stays false because the CKA_ID is new.
    return {data.certificate, ObjectType::CertificateWithKey, issueId(ckaId, data.certificate, ObjectType::CertificateWithKey)};
}

ProviderObject PkcsProvider::importCertificate(Types::tid_t tid, const Bytes& certificate, std::string_view, bool) {
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);
    const Bytes ckaId = generateCkaId();
    createCertificateObject(session, ckaId, certificate);
    return {certificate, ObjectType::Certificate, issueId(ckaId, certificate, ObjectType::Certificate)};
}

ProviderObject PkcsProvider::writeCertificate(Types::tid_t tid, const Bytes& certificate, ProviderObjectId id,
                                              bool overwrite, std::string_view) {
    const Bytes ckaId = ckaIdOf(id);
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);

    std::vector<p11::Object> replaced;
    // For an id with an empty or shared CKA_ID, the certificate is matched by the listed body. A
    // listed certificate without a key replaces nothing here.
    if (const std::optional<ProviderObject> listed = objectSharingCkaId(id)) {
        // Unrelated certificates share the CKA_ID: only the one listed with
        // this key pair is replaced.
        if (listed->type == ObjectType::CertificateWithKey)
            replaced = certificatesWithValue(session, ckaId, listed->body);
    } else {
        // Here the CKA_ID is non-empty and unshared, since issueId records every empty or shared
        // one in sharingCkaId_, so all its certificates are replaced. They are looked up before
        // the new certificate is created, which keeps it out of the list.
        replaced = certificatesWithId(session, ckaId);
    }
    if (!replaced.empty() && !overwrite) throw BackendException(StatusCode::MatchingObjectExist);
    // The new certificate first: when the token refuses it, the old one is
    // still there.
    createCertificateObject(session, ckaId, certificate);
    // A refusal here leaves the new certificate beside those not yet destroyed.
    destroyObjects(session, replaced);
    return {certificate, ObjectType::CertificateWithKey, id};
}

}  // namespace Backend

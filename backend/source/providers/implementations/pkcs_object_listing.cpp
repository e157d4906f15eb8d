// Listing a token's certificates and key pairs. Objects are tied together by
// CKA_ID; one object that vanishes or cannot be decoded is logged and left
// out, and the others are still listed.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/source/log.h"
#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/importer.h"
#include "backend/source/providers/implementations/token_public_key.h"

#include "pkcs11/object.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <map>
#include <optional>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using ObjectType = Types::Object::ObjectType;

// Ordered bytewise, a shorter CKA_ID before a longer one it begins.
using ObjectsById = std::map<Bytes, p11::Object>;

// Runs one read of one object; nothing when the object went away meanwhile
// or the module gave an attribute of an impossible size.
template <typename T, typename Read>
std::optional<T> readUnlessBroken(Read read) {
    try {
        return read();
    } catch (const p11::ObjectHandleInvalidException&) {
        log("Token object disappeared while objects were listed");
    } catch (const p11::WrongAttributeLengthException& e) {
        log(e.what());
    }
    return std::nullopt;
}

p11::Attributes classTemplate(p11::ObjectClass objectClass) {
    return p11::Attributes(p11::AttributeOf<AttributeType::Class>(objectClass));
}

Bytes idAttribute(const p11::Attributes& attributes) {
    const auto* id = attributes.get<AttributeType::Id>();
    return id != nullptr ? id->value() : Bytes{};
}

// The first public key the module reports for each CKA_ID; keys stored as
// private objects are not listed.
ObjectsById publicKeysById(p11::Session& session) {
    ObjectsById keys;
    for (const p11::Object& key : session.findObjects(classTemplate(p11::ObjectClass::PublicKey))) {
        const auto ckaId = readUnlessBroken<Bytes>([&]() -> std::optional<Bytes> {
            const p11::Attributes attributes = key.getAttributes({AttributeType::Private, AttributeType::Id});
            if (const auto* isPrivate = attributes.get<AttributeType::Private>(); isPrivate && isPrivate->value())
                return std::nullopt;
            return idAttribute(attributes);
        });
        if (ckaId) keys.emplace(*ckaId, key);
    }
    return keys;
}

ObjectsById certificatesById(p11::Session& session) {
    ObjectsById certificates;
    for (const p11::Object& certificate : session.findObjects(classTemplate(p11::ObjectClass::Certificate))) {
        const auto ckaId = readUnlessBroken<Bytes>(
            [&]() -> std::optional<Bytes> { return idAttribute(certificate.getAttributes({AttributeType::Id})); });
        if (ckaId) certificates.emplace(*ckaId, certificate);
    }
    return certificates;
}

// The certificate's DER, or nothing when it has no value or the value is no
// certificate: such an object is not listed and its key stays a key pair.
std::optional<Bytes> certificateValue(const p11::Object& certificate) {
    auto value = readUnlessBroken<Bytes>([&]() -> std::optional<Bytes> {
        const p11::Attributes attributes = certificate.getAttributes({AttributeType::Value});
        const auto* value = attributes.get<AttributeType::Value>();
        if (value == nullptr || value->value().empty()) return std::nullopt;
        return value->value();
    });
    if (value && !x509FromDer(*value)) {
        log("Certificate value on the token is not a DER certificate");
        return std::nullopt;
    }
    return value;
}

// The key's DER SubjectPublicKeyInfo, or nothing when it cannot be made.
std::optional<Bytes> subjectPublicKeyInfo(p11::Session& session, const p11::Object& key) {
    return readUnlessBroken<Bytes>([&]() -> std::optional<Bytes> {
        try {
            const EvpPkeyHandle publicKey = publicKeyFromTokenObject(session, key);
            auto der = encodeDer<EVP_PKEY>(i2d_PUBKEY, publicKey.get());
            if (!der) throw PkcsProvider::Exception("error in key value der-encoding");
            return der;
        } catch (const PkcsProvider::Exception& e) {
            log(e.what());
            return std::nullopt;
        }
    });
}

}  // namespace

std::vector<ProviderObject> PkcsProvider::getObjects(Types::tid_t tid, std::string_view) {
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);

    ObjectsById publicKeys = publicKeysById(session);
    const ObjectsById certificates = certificatesById(session);

    std::vector<ProviderObject> objects;
    for (const auto& [ckaId, certificate] : certificates) {
        std::optional<Bytes> der = certificateValue(certificate);
        if (!der) continue;
        // A certificate whose key pair is listed with it takes the key along.
        const bool withKey = publicKeys.erase(ckaId) != 0;
        const ObjectType type = withKey ? ObjectType::CertificateWithKey : ObjectType::Certificate;
        const ProviderObjectId id = issueId(ckaId, *der, type);
        objects.push_back({std::move(*der), type, id});
    }
    for (const auto& [ckaId, key] : publicKeys) {
        std::optional<Bytes> der = subjectPublicKeyInfo(session, key);
        if (!der) continue;
        const ProviderObjectId id = issueId(ckaId, *der, ObjectType::KeyPair);
        objects.push_back({std::move(*der), ObjectType::KeyPair, id});
    }
    return objects;
}

}  // namespace Backend

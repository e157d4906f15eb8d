// Deleting an object from the token: everything that carries its CKA_ID. An
// object without CKA_ID shares that empty value with unrelated objects, so
// only its own parts are found, by their contents.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/source/exceptions.h"
#include "backend/source/log.h"
#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/importer.h"
#include "backend/source/providers/implementations/token_public_key.h"

#include "pkcs11/object.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <openssl/x509.h>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using ObjectType = Types::Object::ObjectType;

constexpr std::string_view kCryptoProLabelPrefix = "Crypto Pro ";

// Objects of a class whose CKA_ID is empty or missing: the listing reads both
// the same way.
std::vector<p11::Object> objectsOfClassWithoutId(p11::Session& session, p11::ObjectClass objectClass) {
    std::vector<p11::Object> found;
    for (const p11::Object& object : session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Class>(objectClass)))) {
        const p11::Attributes attributes = object.getAttributes({AttributeType::Id});
        const auto* id = attributes.get<AttributeType::Id>();
        if (id == nullptr || id->value().empty()) found.push_back(object);
    }
    return found;
}

template <AttributeType T>
std::optional<Bytes> bytesAttribute(const p11::Object& object) {
    const p11::Attributes attributes = object.getAttributes({T});
    const auto* value = attributes.template get<T>();
    if (value == nullptr) return std::nullopt;
    return value->value();
}

std::optional<Bytes> spkiOfTokenKey(p11::Session& session, const p11::Object& key) {
    try {
        const EvpPkeyHandle publicKey = publicKeyFromTokenObject(session, key);
        return encodeDer<EVP_PKEY>(i2d_PUBKEY, publicKey.get());
    } catch (const PkcsProvider::Exception&) {
        return std::nullopt;
    }
}

std::optional<Bytes> spkiOfCertificate(const Bytes& certificate) {
    const X509Handle decoded = x509FromDer(certificate);
    if (!decoded) return std::nullopt;
    return encodeDer<X509_PUBKEY>(i2d_X509_PUBKEY, X509_get_X509_PUBKEY(decoded.get()));
}

// The token objects that make up one listed object whose CKA_ID is empty:
// its certificate, the public key of the same key, and the private keys whose
// public half matches that public key.
std::vector<p11::Object> partsWithoutCkaId(p11::Session& session, const ProviderObject& listed) {
    std::vector<p11::Object> parts;
    if (listed.type != ObjectType::KeyPair) {
        for (const p11::Object& certificate : objectsOfClassWithoutId(session, p11::ObjectClass::Certificate))
            if (bytesAttribute<AttributeType::Value>(certificate) == listed.body) parts.push_back(certificate);
    }
    if (listed.type == ObjectType::Certificate) return parts;

    const std::optional<Bytes> spki =
        listed.type == ObjectType::KeyPair ? std::optional<Bytes>(listed.body) : spkiOfCertificate(listed.body);
    if (!spki) return parts;
    std::optional<p11::Object> publicKey;
    for (const p11::Object& key : objectsOfClassWithoutId(session, p11::ObjectClass::PublicKey)) {
        if (spkiOfTokenKey(session, key) == spki) {
            publicKey = key;
            break;
        }
    }
    if (!publicKey) return parts;

    // RSA keys match by modulus, EC keys by their point when the private key
    // shows it; a private key that shows neither is left alone.
    const p11::Attributes publicParts = publicKey->getAttributes({AttributeType::Modulus, AttributeType::EcPoint});
    for (const p11::Object& key : objectsOfClassWithoutId(session, p11::ObjectClass::PrivateKey)) {
        const p11::Attributes privateParts = key.getAttributes({AttributeType::Modulus, AttributeType::EcPoint});
        const auto* modulus = privateParts.get<AttributeType::Modulus>();
        const auto* point = privateParts.get<AttributeType::EcPoint>();
        const auto* publicModulus = publicParts.get<AttributeType::Modulus>();
        const auto* publicPoint = publicParts.get<AttributeType::EcPoint>();
        if ((modulus && publicModulus && modulus->value() == publicModulus->value()) ||
            (point && publicPoint && point->value() == publicPoint->value()))
            parts.push_back(key);
    }
    parts.push_back(*publicKey);
    return parts;
}

}  // namespace

void PkcsProvider::deleteObject(Types::tid_t tid, ProviderObjectId id, std::string_view) {
    const Bytes ckaId = ckaIdOf(id);
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);

    if (ckaId.empty()) {
        const std::optional<ProviderObject> listed = objectWithoutCkaId(id);
        if (!listed) throw BackendException(StatusCode::ObjectNotFound);
        destroyObjects(session, partsWithoutCkaId(session, *listed));
        return;
    }
    destroyObjects(session, session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Id>(ckaId))));
}

void PkcsProvider::destroyObjects(p11::Session& session, const std::vector<p11::Object>& objects) {
    for (const p11::Object& object : objects) {
        try {
            session.destroyObject(object.getHandle());
        } catch (const p11::ActionProhibitedException&) {
            const p11::Attributes attributes = object.getAttributes({AttributeType::Label});
            const auto* label = attributes.get<AttributeType::Label>();
            if (label != nullptr && label->value().starts_with(kCryptoProLabelPrefix))
                throw BackendException(StatusCode::CryptoProOperationProhibited);
            throw;
        }
    }
}

}  // namespace Backend

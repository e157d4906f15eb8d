// Listing a token's certificates and key pairs. Objects are tied together by
// CKA_ID; where several share one CKA_ID, or have none, every certificate is
// listed and a key pair joins the certificate of its own key. One object that
// vanishes or cannot be decoded is logged and left out, and the others are
// still listed.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include "backend/log.h"
#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/importer.h"
#include "backend/source/providers/implementations/pkcs_object_parts.h"
#include "backend/source/providers/implementations/token_public_key.h"

#include "pkcs11/object.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <algorithm>
#include <map>
#include <optional>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using ObjectType = Types::Object::ObjectType;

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

// What the token holds under one CKA_ID, each kind in the module's order.
struct Group {
    std::vector<p11::Object> certificates;
    std::vector<p11::Object> publicKeys;
};

// Ordered bytewise, a shorter CKA_ID before a longer one it begins.
using GroupsById = std::map<Bytes, Group>;

// Public keys stored as private objects are not listed.
void gatherPublicKeys(p11::Session& session, GroupsById& groups) {
    for (const p11::Object& key : session.findObjects(classTemplate(p11::ObjectClass::PublicKey))) {
        const auto ckaId = readUnlessBroken<Bytes>([&]() -> std::optional<Bytes> {
            const p11::Attributes attributes = key.getAttributes({AttributeType::Private, AttributeType::Id});
            if (const auto* isPrivate = attributes.get<AttributeType::Private>(); isPrivate && isPrivate->value())
                return std::nullopt;
            return idAttribute(attributes);
        });
        if (ckaId) groups[*ckaId].publicKeys.push_back(key);
    }
}

void gatherCertificates(p11::Session& session, GroupsById& groups) {
    for (const p11::Object& certificate : session.findObjects(classTemplate(p11::ObjectClass::Certificate))) {
        const auto ckaId = readUnlessBroken<Bytes>(
            [&]() -> std::optional<Bytes> { return idAttribute(certificate.getAttributes({AttributeType::Id})); });
        if (ckaId) groups[*ckaId].certificates.push_back(certificate);
    }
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

// One object to list, before it has an id.
struct Listed {
    Bytes body;
    ObjectType type;
};

// What one group lists: certificates (each with its key pair when the token
// holds one) and key pairs without certificate.
struct GroupListing {
    std::vector<Listed> certificates;
    std::vector<Listed> keyPairs;

    // Whether the CKA_ID tells this group's objects apart from each other.
    bool ckaIdSinglesOut(const Bytes& ckaId) const {
        return !ckaId.empty() && certificates.size() + keyPairs.size() <= 1;
    }
};

GroupListing listGroup(p11::Session& session, const Bytes& ckaId, const Group& group) {
    GroupListing listing;
    std::vector<Bytes> certificates;
    for (const p11::Object& certificate : group.certificates)
        if (std::optional<Bytes> der = certificateValue(certificate)) certificates.push_back(std::move(*der));

    if (!ckaId.empty() && certificates.size() <= 1 && group.publicKeys.size() <= 1) {
        // One certificate and one key under their own CKA_ID belong together.
        if (!certificates.empty()) {
            const ObjectType type = group.publicKeys.empty() ? ObjectType::Certificate : ObjectType::CertificateWithKey;
            listing.certificates.push_back({std::move(certificates.front()), type});
            return listing;
        }
        for (const p11::Object& key : group.publicKeys)
            if (std::optional<Bytes> der = subjectPublicKeyInfo(session, key))
                listing.keyPairs.push_back({std::move(*der), ObjectType::KeyPair});
        return listing;
    }

    // Several objects, or no CKA_ID to tell them by: every certificate is
    // listed, and a key pair joins the first certificate of its key.
    struct KeyPair {
        Bytes body;  // DER SubjectPublicKeyInfo
        std::optional<Bytes> keyBits;
        bool joined = false;
    };
    std::vector<KeyPair> keyPairs;
    for (const p11::Object& key : group.publicKeys) {
        if (std::optional<Bytes> der = subjectPublicKeyInfo(session, key)) {
            std::optional<Bytes> keyBits = subjectPublicKeyInfoKeyBits(*der);
            keyPairs.push_back({std::move(*der), std::move(keyBits)});
        }
    }
    for (Bytes& certificate : certificates) {
        const std::optional<Bytes> keyBits = certificateKeyBits(certificate);
        const auto own = std::find_if(keyPairs.begin(), keyPairs.end(), [&](const KeyPair& keyPair) {
            return !keyPair.joined && keyBits && keyPair.keyBits == keyBits;
        });
        if (own != keyPairs.end()) own->joined = true;
        const ObjectType type = own != keyPairs.end() ? ObjectType::CertificateWithKey : ObjectType::Certificate;
        listing.certificates.push_back({std::move(certificate), type});
    }
    for (KeyPair& keyPair : keyPairs)
        if (!keyPair.joined) listing.keyPairs.push_back({std::move(keyPair.body), ObjectType::KeyPair});
    return listing;
}

}  // namespace

std::vector<ProviderObject> PkcsProvider::getObjects(Types::tid_t tid, std::string_view) {
    const auto token = getToken(tid);
    p11::Session session = token->openSession(CKF_RW_SESSION);

    GroupsById groups;
    gatherPublicKeys(session, groups);
    gatherCertificates(session, groups);
    std::vector<std::pair<Bytes, GroupListing>> listings;
    for (const auto& [ckaId, group] : groups) listings.emplace_back(ckaId, listGroup(session, ckaId, group));

    std::vector<ProviderObject> objects;
    const auto issue = [&](const Bytes& ckaId, const GroupListing& listing, Listed& object) {
        const ProviderObjectId id = issueId(ckaId, object.body, object.type, !listing.ckaIdSinglesOut(ckaId));
        objects.push_back({std::move(object.body), object.type, id});
    };
    for (auto& [ckaId, listing] : listings)
        for (Listed& certificate : listing.certificates) issue(ckaId, listing, certificate);
    for (auto& [ckaId, listing] : listings)
        for (Listed& keyPair : listing.keyPairs) issue(ckaId, listing, keyPair);
    return objects;
}

}  // namespace Backend

/*
 * Finds the token objects behind one listed object: the certificates whose value equals its body,
 * the public key whose key bits equal those in the body, and the private keys of that public key.
 * A private key is matched by its modulus or EC point when it shows one. Otherwise it is paired
 * only when nothing else fits, or returned as undecided. Key bits are the contents of the
 * SubjectPublicKeyInfo BIT STRING, read the same way from certificates and from keys. An empty
 * CKA_ID stands for objects that have none.
 */
#include "backend/source/providers/implementations/pkcs_object_parts.h"

#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/importer.h"
#include "backend/source/providers/implementations/pkcs_provider.h"
#include "backend/source/providers/implementations/token_public_key.h"

#include "pkcs11/object.h"
#include "pkcs11/session.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using ObjectType = Types::Object::ObjectType;

template <AttributeType T>
std::optional<Bytes> bytesAttribute(const p11::Attributes& attributes) {
    const auto* value = attributes.template get<T>();
    // An empty value counts as absent, so an empty CKA_ID reads the same as no CKA_ID.
    if (value == nullptr || value->value().empty()) return std::nullopt;
    return value->value();
}

// Only PkcsProvider::Exception turns into nothing, so a key the provider cannot describe never
// matches; other errors from the token pass on to the caller.
std::optional<Bytes> tokenKeyBits(p11::Session& session, const p11::Object& key) {
    try {
        const EvpPkeyHandle publicKey = publicKeyFromTokenObject(session, key);
        const auto spki = encodeDer<EVP_PKEY>(i2d_PUBKEY, publicKey.get());
        return spki ? subjectPublicKeyInfoKeyBits(*spki) : std::nullopt;
    } catch (const PkcsProvider::Exception&) {
        return std::nullopt;
    }
}

// What a key object shows of its public half.
struct KeyNumbers {
    std::optional<CK_KEY_TYPE> type;
    std::optional<Bytes> modulus;
    std::optional<Bytes> point;

    explicit KeyNumbers(const p11::Object& key) {
        const p11::Attributes attributes =
            key.getAttributes({AttributeType::KeyType, AttributeType::Modulus, AttributeType::EcPoint});
        // A key without CKA_KEY_TYPE keeps an empty type, and two empty types compare equal in
        // partsOf.
        if (const auto* keyType = attributes.get<AttributeType::KeyType>())
            type = static_cast<CK_KEY_TYPE>(keyType->value());
        modulus = bytesAttribute<AttributeType::Modulus>(attributes);
        point = bytesAttribute<AttributeType::EcPoint>(attributes);
    }

    bool showsNumbers() const { return modulus || point; }
    bool sameKey(const KeyNumbers& other) const {
        // A number counts only when this key shows it: two keys that both lack a modulus do not
        // match through it.
        return (modulus && modulus == other.modulus) || (point && point == other.point);
    }
};

}  // namespace

std::optional<Bytes> certificateKeyBits(const Bytes& certificate) {
    const X509Handle decoded = x509FromDer(certificate);
    if (!decoded) return std::nullopt;
    // The same bytes subjectPublicKeyInfoKeyBits yields, so a certificate and a key of one public
    // key compare equal.
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(decoded.get());
    if (bits == nullptr) return std::nullopt;
    return Bytes(bits->data, bits->data + bits->length);
}

std::optional<Bytes> subjectPublicKeyInfoKeyBits(const Bytes& subjectPublicKeyInfo) {
    const unsigned char* in = subjectPublicKeyInfo.data();
    const X509PubkeyHandle decoded(d2i_X509_PUBKEY(nullptr, &in, static_cast<long>(subjectPublicKeyInfo.size())));
    const unsigned char* bits = nullptr;
    int length = 0;
    const bool read = decoded && X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, decoded.get()) == 1;
    // Leaves no decoding error queued in OpenSSL for unrelated later calls.
    ERR_clear_error();
    if (!read || length < 0) return std::nullopt;
    return Bytes(bits, bits + length);
}

std::vector<p11::Object> objectsOfClassWithId(p11::Session& session, p11::ObjectClass objectClass, const Bytes& ckaId) {
    const p11::AttributeOf<AttributeType::Class> classAttribute(objectClass);
    if (!ckaId.empty())
        return session.findObjects(p11::Attributes(classAttribute, p11::AttributeOf<AttributeType::Id>(ckaId)));
    // No CKA_ID to search by, so every object of the class is read and the ones with an absent or
    // empty CKA_ID are kept.
    std::vector<p11::Object> found;
    for (const p11::Object& object : session.findObjects(p11::Attributes(classAttribute)))
        if (!bytesAttribute<AttributeType::Id>(object.getAttributes({AttributeType::Id}))) found.push_back(object);
    return found;
}

std::vector<p11::Object> certificatesWithValue(p11::Session& session, const Bytes& ckaId, const Bytes& certificate) {
    std::vector<p11::Object> found;
    for (const p11::Object& object : objectsOfClassWithId(session, p11::ObjectClass::Certificate, ckaId))
        if (bytesAttribute<AttributeType::Value>(object.getAttributes({AttributeType::Value})) == certificate)
            found.push_back(object);
    return found;
}

ObjectParts partsOf(p11::Session& session, const Bytes& ckaId, const ProviderObject& listed) {
    ObjectParts parts;
    // A KeyPair has no certificate, and a Certificate needs nothing beyond its certificates.
    if (listed.type != ObjectType::KeyPair) parts.certificates = certificatesWithValue(session, ckaId, listed.body);
    if (listed.type == ObjectType::Certificate) return parts;

    const std::optional<Bytes> keyBits = listed.type == ObjectType::KeyPair ? subjectPublicKeyInfoKeyBits(listed.body)
                                                                            : certificateKeyBits(listed.body);
    if (!keyBits) return parts;
    const std::vector<p11::Object> publicKeys = objectsOfClassWithId(session, p11::ObjectClass::PublicKey, ckaId);
    // The first public key whose bits match; a key whose bits cannot be read never matches.
    const auto own = std::find_if(publicKeys.begin(), publicKeys.end(),
                                  [&](const p11::Object& key) { return tokenKeyBits(session, key) == keyBits; });
    if (own == publicKeys.end()) return parts;
    parts.publicKeys.push_back(*own);

    const KeyNumbers ownNumbers(*own);
    std::vector<std::pair<p11::Object, KeyNumbers>> privateKeys;
    for (const p11::Object& key : objectsOfClassWithId(session, p11::ObjectClass::PrivateKey, ckaId))
        privateKeys.emplace_back(key, KeyNumbers(key));
    // A private key of this pair shows the same modulus or EC point.
    for (const auto& [key, numbers] : privateKeys)
        if (numbers.sameKey(ownNumbers)) parts.privateKeys.push_back(key);
    if (!parts.privateKeys.empty()) return parts;

    std::vector<p11::Object> undecided;
    for (const auto& [key, numbers] : privateKeys)
        if (!numbers.showsNumbers() && numbers.type == ownNumbers.type) undecided.push_back(key);
    if (undecided.empty()) return parts;
    // Key pairs of this kind under the CKA_ID that no private key shows itself for.
    const auto withoutPrivateKey = std::count_if(publicKeys.begin(), publicKeys.end(), [&](const p11::Object& key) {
        const KeyNumbers numbers(key);
        return numbers.type == ownNumbers.type &&
               std::none_of(privateKeys.begin(), privateKeys.end(),
                            [&](const auto& privateKey) { return privateKey.second.sameKey(numbers); });
    });
    // Exactly one unmatched private key and exactly one key pair of this type without one are
    // paired. The count includes the own key, since no private key matched it. Two or more of
    // either stay undecided, and getObjectInfoEx then reads the first of them.
    if (undecided.size() == 1 && withoutPrivateKey == 1)
        parts.privateKeys = std::move(undecided);
    else
        parts.undecidedPrivateKeys = std::move(undecided);
    return parts;
}

}  // namespace Backend

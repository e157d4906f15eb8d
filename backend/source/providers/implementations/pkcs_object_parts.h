// The token objects that make up one listed object, found by their contents
// where its CKA_ID does not single it out: the CKA_ID is empty or missing, or
// other listed objects carry it too. Internal to the PKCS#11 provider.
#pragma once

#include "backend/source/providers/provider_types.h"

#include "pkcs11/attribute_values.h"

#include <optional>
#include <vector>

namespace zorvana::pkcs11 {
class Object;
class Session;
}  // namespace zorvana::pkcs11

namespace Backend {

// The contents of the subjectPublicKey BIT STRING of a DER certificate or a
// DER SubjectPublicKeyInfo; nothing when it does not decode.
std::optional<Bytes> certificateKeyBits(const Bytes& certificate);
std::optional<Bytes> subjectPublicKeyInfoKeyBits(const Bytes& subjectPublicKeyInfo);

// The objects of a class with this CKA_ID; for the empty one, those whose
// CKA_ID is empty or missing, which the listing reads alike.
std::vector<zorvana::pkcs11::Object> objectsOfClassWithId(zorvana::pkcs11::Session& session,
                                                          zorvana::pkcs11::ObjectClass objectClass, const Bytes& ckaId);

// The certificates with this CKA_ID whose value is `certificate`.
std::vector<zorvana::pkcs11::Object> certificatesWithValue(zorvana::pkcs11::Session& session, const Bytes& ckaId,
                                                           const Bytes& certificate);

struct ObjectParts {
    std::vector<zorvana::pkcs11::Object> certificates;
    std::vector<zorvana::pkcs11::Object> publicKeys;
    std::vector<zorvana::pkcs11::Object> privateKeys;
    // Private keys that show no public numbers and may be this key pair's as
    // well as another's; when some are left here, `privateKeys` is empty.
    std::vector<zorvana::pkcs11::Object> undecidedPrivateKeys;
};

// A certificate alone is its certificate objects; a key pair adds its public
// key (same key bits) and the private keys that show the same modulus or EC
// point, or else the one private key that shows neither when its key pair is
// the only one of its kind under the CKA_ID without a private key.
ObjectParts partsOf(zorvana::pkcs11::Session& session, const Bytes& ckaId, const ProviderObject& listed);

}  // namespace Backend

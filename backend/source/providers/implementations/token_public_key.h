// Turning a public key object of the token into an OpenSSL key. Internal to
// the PKCS#11 provider: failures are PkcsProvider::Exception with the text
// that is logged for the key, PKCS#11 failures the wrapper's exceptions.
#pragma once

#include "backend/source/parser/ossl_handles.h"

namespace zorvana::pkcs11 {
class Object;
class Session;
}  // namespace zorvana::pkcs11

namespace Backend {

EvpPkeyHandle publicKeyFromTokenObject(zorvana::pkcs11::Session& session, const zorvana::pkcs11::Object& object);

// GOST keys are described by the GOST engine working on the token's own
// objects; the session stays open and owned by the caller.
EvpPkeyHandle gostPublicKeyFromTokenObject(zorvana::pkcs11::Session& session, const zorvana::pkcs11::Object& object);

}  // namespace Backend

// Creating the PKCS#11 objects of a certificate and of a key pair from fixed
// templates. Internal to the PKCS#11 provider.
#pragma once

#include "backend/source/parser/import_data.h"

namespace zorvana::pkcs11 {
class Session;
}  // namespace zorvana::pkcs11

namespace Backend {

using KeyAlternative = decltype(ImportData::key);

void createCertificateObject(zorvana::pkcs11::Session& session, const Bytes& ckaId, const Bytes& certificate);

// The private key, then the public key. A key the token cannot hold is
// DeviceKeyNotSupported; the no-key alternative is an internal error and
// creates nothing.
void createKeyObjects(zorvana::pkcs11::Session& session, const KeyAlternative& key, const Bytes& ckaId);

}  // namespace Backend

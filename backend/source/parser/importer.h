// Reading import files and turning certificates and PKCS#12 containers into
// ImportData, plus the small DER and key helpers other parts share. Every
// failure is a BackendException; "not of this format" is an empty handle.
#pragma once

#include "backend/source/parser/import_data.h"
#include "backend/source/parser/ossl_handles.h"

#include <filesystem>
#include <string_view>

namespace Backend {

// Every byte of the file. FileSystemError when it cannot be opened, read or closed.
Bytes readFile(const std::filesystem::path& path);

// The first PEM certificate block of the file (text and other blocks before
// it are skipped), else the whole file as DER; empty when neither.
X509Handle readX509File(const std::filesystem::path& path);
// A DER PKCS#12 container; empty when the file is none.
Pkcs12Handle readPkcs12File(const std::filesystem::path& path);

// The conversions borrow what they are given.
ImportData importDataFromX509(X509* certificate);
// The private key and, when the container pairs one with it, its certificate.
// DecodeError when the password is wrong or the container yields nothing;
// UnsupportedAlgorithm for keys other than RSA and EC.
ImportData importDataFromPkcs12(PKCS12* container, std::string_view password);

X509Handle x509FromDer(const Bytes& der);
Pkcs12Handle pkcs12FromDer(const Bytes& der);
// A DER SubjectPublicKeyInfo.
EvpPkeyHandle publicKeyFromDer(const Bytes& der);
// The contents of the key's subjectPublicKey BIT STRING.
Bytes publicKeyBits(EVP_PKEY* key);
// Unsigned big-endian, (bit length + 7) / 8 bytes: 0 gives no bytes.
Bytes bignumToBytes(const BIGNUM* number);

}  // namespace Backend

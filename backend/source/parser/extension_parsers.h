// The certificate extensions that the object JSON describes field by field.
// Each returns the extension's entry {"id", "critical", "value"} or raises;
// the certificate document leaves a failing extension out.
#pragma once

#include "backend/source/parser/object_json.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <memory>

namespace Backend {

json parseAuthorityKeyIdentifier(X509_EXTENSION* extension);
json parseSubjectKeyIdentifier(X509_EXTENSION* extension);
json parseKeyUsage(X509_EXTENSION* extension);
json parseCertificatePolicies(X509_EXTENSION* extension);
json parseSubjectAltName(X509_EXTENSION* extension);
json parseIssuerAltName(X509_EXTENSION* extension);
json parseBasicConstraints(X509_EXTENSION* extension);
json parseExtKeyUsage(X509_EXTENSION* extension);
json parsePrivateKeyUsagePeriod(X509_EXTENSION* extension);
json parseCrlDistributionPoints(X509_EXTENSION* extension);
json parseSubjectSignTool(X509_EXTENSION* extension);
json parseIssuerSignTool(X509_EXTENSION* extension);
json parseIdentificationKind(X509_EXTENSION* extension);
json parseInfoAccess(X509_EXTENSION* extension);

// An array of {"id", "value"}, one per name; null when there is none.
json parseGeneralNames(const GENERAL_NAMES* names);

namespace detail {

// {"id": id, "critical": flag}: how every entry starts.
json extensionEntry(const char* id, const X509_EXTENSION* extension);

// The extension's content decoded into OpenSSL's structure for it, freed
// with Free when the owner goes; empty when it does not decode.
template <typename T, auto Free>
struct DecodedFree {
    void operator()(T* value) const noexcept { Free(value); }
};
template <typename T, auto Free>
using Decoded = std::unique_ptr<T, DecodedFree<T, Free>>;

template <typename T, auto Free>
Decoded<T, Free> decodeExtension(X509_EXTENSION* extension) {
    Decoded<T, Free> value(static_cast<T*>(X509V3_EXT_d2i(extension)));
    if (!value) ERR_clear_error();
    return value;
}

}  // namespace detail
}  // namespace Backend

// Owning handles of OpenSSL objects: each frees its object with the matching
// OpenSSL call on every path, an exception included.
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace Backend {

template <auto Free>
struct OsslFree {
    template <typename T>
    void operator()(T* object) const noexcept {
        Free(object);
    }
};

using X509Handle = std::unique_ptr<X509, OsslFree<X509_free>>;
using Pkcs12Handle = std::unique_ptr<PKCS12, OsslFree<PKCS12_free>>;
using EvpPkeyHandle = std::unique_ptr<EVP_PKEY, OsslFree<EVP_PKEY_free>>;

using BioHandle = std::unique_ptr<BIO, OsslFree<BIO_free>>;
using BignumHandle = std::unique_ptr<BIGNUM, OsslFree<BN_free>>;
// For numbers of a private key: overwritten before they are freed.
using SecretBignumHandle = std::unique_ptr<BIGNUM, OsslFree<BN_clear_free>>;
using Asn1ObjectHandle = std::unique_ptr<ASN1_OBJECT, OsslFree<ASN1_OBJECT_free>>;
using Asn1OctetStringHandle = std::unique_ptr<ASN1_OCTET_STRING, OsslFree<ASN1_OCTET_STRING_free>>;
using X509PubkeyHandle = std::unique_ptr<X509_PUBKEY, OsslFree<X509_PUBKEY_free>>;
using EcGroupHandle = std::unique_ptr<EC_GROUP, OsslFree<EC_GROUP_free>>;
using EcPointHandle = std::unique_ptr<EC_POINT, OsslFree<EC_POINT_free>>;
using EvpPkeyCtxHandle = std::unique_ptr<EVP_PKEY_CTX, OsslFree<EVP_PKEY_CTX_free>>;
using ParamBuildHandle = std::unique_ptr<OSSL_PARAM_BLD, OsslFree<OSSL_PARAM_BLD_free>>;
using ParamsHandle = std::unique_ptr<OSSL_PARAM, OsslFree<OSSL_PARAM_free>>;

}  // namespace Backend

// The certificate document of the object JSON and the name objects inside it.
#include "backend/log.h"
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/ossl_handles.h"
#include "backend/source/parser/ossl_to_string.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <algorithm>
#include <climits>
#include <source_location>
#include <string>
#include <unordered_map>
#include <utility>

namespace Backend {
namespace {

// Known signature NIDs get a fixed short name; any other yields nullptr, and parseCert then falls
// back to the algorithm's object identifier text.
const char* signatureAlgorithmName(int nid) {
    switch (nid) {
        case NID_md5WithRSAEncryption: return "md5-rsa";
        case NID_sha1WithRSAEncryption: return "sha1-rsa";
        case NID_sha256WithRSAEncryption: return "sha256-rsa";
        case NID_sha384WithRSAEncryption: return "sha384-rsa";
        case NID_sha512WithRSAEncryption: return "sha512-rsa";
        case NID_ecdsa_with_SHA1: return "sha1-ecdsa";
        case NID_ecdsa_with_SHA256: return "sha256-ecdsa";
        case NID_ecdsa_with_SHA384: return "sha384-ecdsa";
        case NID_ecdsa_with_SHA512: return "sha512-ecdsa";
        // The Cryptocom identifier 1.2.643.2.9.1.3.4, not 1.2.643.2.2.3.
        case NID_id_GostR3411_94_with_GostR3410_2001_cc: return "gost94-gost2001";
        case NID_id_tc26_signwithdigest_gost3410_2012_256: return "gost2012_256-gost2012";
        case NID_id_tc26_signwithdigest_gost3410_2012_512: return "gost2012_512-gost2012";
        default: return nullptr;
    }
}

using AttributeKeys = std::unordered_map<int, std::string>;

AttributeKeys makeAttributeKeys() {
    AttributeKeys keys = {
        {NID_commonName, "commonName"},
        {NID_surname, "surname"},
        {NID_givenName, "givenName"},
        {NID_countryName, "countryName"},
        {NID_stateOrProvinceName, "stateOrProvinceName"},
        {NID_localityName, "localityName"},
        {NID_streetAddress, "streetAddress"},
        {NID_organizationName, "organizationName"},
        {NID_organizationalUnitName, "organizationUnitName"},
        {NID_title, "title"},
        {NID_pkcs9_emailAddress, "emailAddress"},
        {NID_OGRN, "OGRN"},
        {NID_SNILS, "SNILS"},
        {NID_INN, "INN"},
        {NID_OGRNIP, "OGRNIP"},
    };
    // Registered by the parser's set-up; unknown attributes also have
    // NID_undef, so it is never a key of its own.
    if (const int innle = OBJ_sn2nid("INNLE"); innle != NID_undef) keys.emplace(innle, "INNLE");
    return keys;
}

const AttributeKeys& attributeKeys() {
    // Built on first use and fixed afterwards, so INNLE has its key only if it was registered
    // before the first call; initialising a function-local static is thread-safe.
    static const AttributeKeys keys = makeAttributeKeys();
    return keys;
}

// A time of length zero is left out; with neither time present the result stays null rather than
// an empty object.
json parseValidity(const X509* certificate) {
    json validity;
    if (const ASN1_TIME* time = X509_get0_notBefore(certificate); ASN1_STRING_length(time) != 0)
        validity["notBefore"] = ossl_to_string(time);
    if (const ASN1_TIME* time = X509_get0_notAfter(certificate); ASN1_STRING_length(time) != 0)
        validity["notAfter"] = ossl_to_string(time);
    return validity;
}

// The certificate keeps the key's bits as read; no need to encode the key again.
json parseCertificateKey(const X509* certificate) {
    // Without a key, or when the raw key bits cannot be read, parseKeyInfo receives the key alone.
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    const unsigned char* bits = nullptr;
    int length = 0;
    if (key == nullptr ||
        X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, X509_get_X509_PUBKEY(certificate)) != 1)
        return parseKeyInfo(key);
    return parseKeyInfo(key, bits, static_cast<std::size_t>(length));
}

// Extensions without a dedicated parser become their object identifier text, critical flag and raw
// content as hex.
json genericExtension(X509_EXTENSION* extension) {
    json entry = json::object();
    entry["id"] = ossl_to_string(X509_EXTENSION_get_object(extension));
    entry["critical"] = X509_EXTENSION_get_critical(extension) != 0;
    entry["value"] = ossl_to_hex_string(X509_EXTENSION_get_data(extension));
    return entry;
}

}  // namespace

// Known attributes use their key from the table, others their object identifier text; the result
// is an object with that single key.
json parseNameEntry(const X509_NAME_ENTRY* entry) {
    const ASN1_OBJECT* type = X509_NAME_ENTRY_get_object(entry);
    const auto& keys = attributeKeys();
    const auto known = keys.find(OBJ_obj2nid(type));
    std::string key = known != keys.end() ? known->second : ossl_to_string(type);
    json result = json::object();
    result[std::move(key)] = ossl_to_string(X509_NAME_ENTRY_get_data(entry));
    return result;
}

// Example: entries commonName "A" and then commonName "C" leave {"commonName": "C"}.
void mergeNameEntry(json& name, json entry) {
    // A repeated attribute keeps its first place and takes the last value.
    name.update(entry);
}

// A name with no entries stays null, not an empty object.
json parseName(const X509_NAME* name) {
    json result;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) mergeNameEntry(result, parseNameEntry(X509_NAME_get_entry(name, i)));
    return result;
}

json DerParser::parseCert(const X509* certificate) const {
    // Captured once so every logged extension failure points at this function.
    const auto here = std::source_location::current();
    json document = json::object();
    document["serialNumber"] = ossl_to_string(X509_get0_serialNumber(certificate));

    if (const char* name = signatureAlgorithmName(X509_get_signature_nid(certificate))) {
        document["signatureAlgorithm"] = name;
    } else {
        const X509_ALGOR* algorithm = nullptr;
        // Only the algorithm is wanted, so the signature output is null.
        X509_get0_signature(nullptr, &algorithm, certificate);
        const ASN1_OBJECT* object = nullptr;
        X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
        document["signatureAlgorithm"] = ossl_to_string(object);
    }

    document["issuer"] = parseName(X509_get_issuer_name(certificate));
    document["validity"] = parseValidity(certificate);
    document["subject"] = parseName(X509_get_subject_name(certificate));
    document["subjectPublicKeyInfo"] = parseCertificateKey(certificate);

    const ASN1_BIT_STRING* issuerUid = nullptr;
    const ASN1_BIT_STRING* subjectUid = nullptr;
    X509_get0_uids(certificate, &issuerUid, &subjectUid);
    // Unique ids appear only when the certificate carries them.
    if (issuerUid != nullptr) document["issuerUniqueId"] = ossl_to_hex_string(issuerUid);
    if (subjectUid != nullptr) document["subjectUniqueId"] = ossl_to_hex_string(subjectUid);

    const STACK_OF(X509_EXTENSION)* extensions = X509_get0_extensions(certificate);
    // The "extensions" array exists only once an entry is pushed, so a certificate with no
    // extensions has no such key.
    for (int i = 0; i < X509v3_get_ext_count(extensions); ++i) {
        X509_EXTENSION* extension = X509v3_get_ext(extensions, i);
        const auto parser = extensionParsers_.find(OBJ_obj2nid(X509_EXTENSION_get_object(extension)));
        if (parser == extensionParsers_.end()) {
            document["extensions"].push_back(genericExtension(extension));
            continue;
        }
        // One extension that cannot be described costs only itself.
        try {
            json& entries = document["extensions"];
            entries.push_back(parser->second(extension));
        } catch (const std::exception& e) {
            log(e.what(), here);
        } catch (...) {
        }
    }
    return document;
}

json DerParser::parseCertDer(const unsigned char* der, std::size_t size) const {
    const unsigned char* in = der;
    // d2i_X509 takes a long length, so sizes above LONG_MAX are clamped; it advances its pointer
    // past the certificate, which is why a copy of der is passed.
    const X509Handle certificate(d2i_X509(nullptr, &in, static_cast<long>(std::min<std::size_t>(size, LONG_MAX))));
    if (!certificate) {
        // Clears OpenSSL's error queue so the failed decode leaves no stale errors for later calls
        // on this thread.
        ERR_clear_error();
        throw DerParserException("data is not a certificate");
    }
    return parseCert(certificate.get());
}

}  // namespace Backend

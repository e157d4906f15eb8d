// The CSP's public-key blob of a container without certificate, made into a
// SubjectPublicKeyInfo and described like every key pair.
#include "backend/source/exceptions.h"
#include "backend/source/parser/object_parser.h"
#include "backend/source/providers/implementations/cryptopro_provider.h"
#include "fuzz/support/openssl_target.h"

#include <openssl/asn1.h>

#include <cstdlib>

namespace {

// The encoding is written by hand: it must at least be one whole DER
// SEQUENCE that OpenSSL can walk to its end.
void checkEncoding(const Backend::Bytes& spki) {
    const unsigned char* in = spki.data();
    long length = 0;
    int tag = 0;
    int objectClass = 0;
    const int flags = ASN1_get_object(&in, &length, &tag, &objectClass, static_cast<long>(spki.size()));
    if ((flags & 0x80) != 0 || tag != V_ASN1_SEQUENCE || in + length != spki.data() + spki.size()) std::abort();
}

}  // namespace

void zv_fuzz::fuzzOne(const std::uint8_t* data, std::size_t size) {
    Backend::Bytes spki;
    try {
        spki = Backend::subjectPublicKeyInfoFromBlob(Backend::Bytes(data, data + size));
    } catch (const Backend::CryptoProProvider::Exception&) {
        return;
    }
    checkEncoding(spki);
    Backend::ObjectParser parser;
    try {
        parser.parse({spki, Backend::Types::Object::ObjectType::KeyPair}, {1});
        parser.publicKey({spki, Backend::Types::Object::ObjectType::KeyPair});
    } catch (const Backend::BackendException&) {
    }
}

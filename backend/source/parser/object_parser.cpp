/*
 * Handles stored objects given as ObjectBytes, which carry a type and a DER body. It renders an
 * object as a JSON description, exports a certificate to a file as DER or PEM, and extracts a
 * public key's subjectPublicKey bits or a certificate's GOST key algorithm. KeyPair bodies are
 * decoded as SubjectPublicKeyInfo and the other types as X.509, with the body decoded afresh on
 * each call. Failures clear the OpenSSL error queue and throw BackendException. Exports go through
 * a temporary file and a rename, so the target is never left half written.
 */
#include "backend/source/parser/object_parser.h"

#include "backend/source/exceptions.h"
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/importer.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace Backend {
namespace {

using ObjectType = Types::Object::ObjectType;

[[noreturn]] void fail(StatusCode code) {
    ERR_clear_error();
    throw BackendException(code);
}

// Every caller needs a certificate, so a body that does not decode as DER X.509 is InternalError
// rather than an empty handle.
X509Handle certificateOf(ObjectBytes object) {
    X509Handle certificate = x509FromDer(object.body);
    if (!certificate) fail(StatusCode::InternalError);
    return certificate;
}

// Any format other than Der is written as PEM; exportToFile has already rejected everything
// besides Der and Pem. Both writers return 1 on success, and the memory BIO's contents are copied
// into the returned Bytes.
Bytes encodeCertificate(X509* certificate, int format) {
    const BioHandle buffer(BIO_new(BIO_s_mem()));
    if (!buffer) fail(StatusCode::InternalError);
    const int written = format == ExportFormat::Der ? i2d_X509_bio(buffer.get(), certificate)
                                                    : PEM_write_bio_X509(buffer.get(), certificate);
    if (written != 1) fail(StatusCode::InternalError);
    char* data = nullptr;
    const long length = BIO_get_mem_data(buffer.get(), &data);
    if (length <= 0) fail(StatusCode::InternalError);
    return Bytes(data, data + length);
}

// A new file beside the target, so the final rename never crosses file
// systems. The name is random and opened exclusively; the mode follows the
// umask like any file the user saves.
int createTemporaryBeside(const std::filesystem::path& target, std::string& name) {
    // Up to 16 random names are tried. Only EEXIST leads to another try; any other open error
    // returns -1 at once, with errno set.
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = target.string() + ".tmp-" + std::to_string(random());
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Loops because write may accept fewer bytes than asked. EINTR retries; any other error, or a
// write of zero bytes, fails.
bool writeAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// The target is either replaced whole or left untouched.
void writeFileAtomically(const std::filesystem::path& target, const Bytes& bytes) {
    // fsync runs before rename, so the data is on disk before the target name points at it. close
    // runs even after a failed write. On any failure the temporary file is unlinked and the target
    // keeps its old content.
    std::string temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) throw BackendException(StatusCode::FileSystemError);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw BackendException(StatusCode::FileSystemError);
    }
}

// Maps only the three GOST key types; RSA, EC and every other type give OtherKeyAlgorithm.
int keyAlgorithmOf(int keyType) {
    switch (keyType) {
        case NID_id_GostR3410_2001: return KeyAlgorithm::Gost2001;
        case NID_id_GostR3410_2012_256: return KeyAlgorithm::Gost2012_256;
        case NID_id_GostR3410_2012_512: return KeyAlgorithm::Gost2012_512;
        default: return KeyAlgorithm::OtherKeyAlgorithm;
    }
}

}  // namespace

// KeyPair bodies are SubjectPublicKeyInfo; every other object type is parsed as a certificate. A
// key that fails to decode yields a document with null keyInfo, not an error.
Types::Object ObjectParser::parse(ObjectBytes object, const std::set<int>& providerTypes) {
    json document;
    if (object.type == ObjectType::KeyPair) {
        const EvpPkeyHandle key = publicKeyFromDer(object.body);
        document = derParser.parsePublicKey(key.get());
    } else {
        document = derParser.parseCertDer(object.body.data(), object.body.size());
    }
    // Texts that are not UTF-8 (raw bytes of names OpenSSL cannot convert)
    // still give a description: their invalid bytes become U+FFFD.
    std::string text = document.dump(-1, ' ', false, json::error_handler_t::replace);
    return Types::Object{object.type, providerTypes, std::move(text)};
}

void ObjectParser::exportToFile(const std::filesystem::path& path, int format, ObjectBytes object,
                                std::string_view /*text*/) {
    // Checked first, so an unknown format fails before any decoding or file creation.
    if (format != ExportFormat::Der && format != ExportFormat::Pem) fail(StatusCode::InternalError);
    const Bytes encoded = encodeCertificate(certificateOf(object).get(), format);
    writeFileAtomically(path, encoded);
}

// Both certificate types take the key from the certificate, and a key pair decodes its
// SubjectPublicKeyInfo. A type outside the switch reaches the final InternalError.
Bytes ObjectParser::publicKey(ObjectBytes object) {
    switch (object.type) {
        case ObjectType::CertificateWithKey:
        case ObjectType::Certificate: {
            const X509Handle certificate = certificateOf(object);
            EVP_PKEY* key = X509_get0_pubkey(certificate.get());
            if (key == nullptr) fail(StatusCode::InternalError);
            return publicKeyBits(key);
        }
        case ObjectType::KeyPair: {
            const EvpPkeyHandle key = publicKeyFromDer(object.body);
            if (!key) fail(StatusCode::InternalError);
            return publicKeyBits(key.get());
        }
    }
    fail(StatusCode::InternalError);
}

// The body is always decoded as a certificate, so a KeyPair object fails with InternalError.
// EVP_PKEY_get_base_id folds alias ids into the base type before the mapping.
int ObjectParser::keyAlgorithm(ObjectBytes object) {
    const X509Handle certificate = certificateOf(object);
    const EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    if (key == nullptr) fail(StatusCode::InternalError);
    return keyAlgorithmOf(EVP_PKEY_get_base_id(key));
}

}  // namespace Backend

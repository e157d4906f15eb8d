#include "backend/source/providers/implementations/pkcs_object_templates.h"

#include "backend/source/exceptions.h"
#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/importer.h"

#include "pkcs11/exceptions.h"
#include "pkcs11/session.h"

#include <openssl/x509.h>

#include <deque>
#include <string_view>
#include <vector>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;

// A creation template passed to the module in the order it was built. Byte
// values are referred to, not copied: they must outlive create().
class CreationTemplate {
public:
    CreationTemplate& bytes(CK_ATTRIBUTE_TYPE type, const void* data, std::size_t size) {
        attributes_.push_back({type, const_cast<void*>(data), static_cast<CK_ULONG>(size)});
        return *this;
    }
    template <typename ByteVector>
    CreationTemplate& bytes(CK_ATTRIBUTE_TYPE type, const ByteVector& value) {
        return bytes(type, value.data(), value.size());
    }
    CreationTemplate& text(CK_ATTRIBUTE_TYPE type, std::string_view value) {
        return bytes(type, value.data(), value.size());
    }
    CreationTemplate& number(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
        return bytes(type, &numbers_.emplace_back(value), sizeof(CK_ULONG));
    }
    CreationTemplate& isTrue(CK_ATTRIBUTE_TYPE type) {
        static const CK_BBOOL kTrue = CK_TRUE;
        return bytes(type, &kTrue, sizeof kTrue);
    }

    void create(p11::Session& session) {
        CK_OBJECT_HANDLE handle = 0;  // not kept: objects are found again by CKA_ID
        session.getFunctions().C_CreateObject(session.getHandle(), attributes_.data(),
                                              static_cast<CK_ULONG>(attributes_.size()), &handle);
    }

private:
    std::vector<CK_ATTRIBUTE> attributes_;
    std::deque<CK_ULONG> numbers_;  // stable addresses for the values above
};

constexpr std::string_view kRsaLabel = "RSA";
constexpr std::string_view kEcLabel = "ECDSA";

// Private keys are private and sensitive whatever the module's defaults are,
// so their values can never be read back in the clear.
void markSecret(CreationTemplate& key) {
    key.isTrue(CKA_PRIVATE).isTrue(CKA_SENSITIVE);
}

void createRsaKeys(p11::Session& session, const RsaKeyData& key, const Bytes& ckaId) {
    CreationTemplate privateKey;
    privateKey.number(CKA_CLASS, CKO_PRIVATE_KEY)
        .number(CKA_KEY_TYPE, CKK_RSA)
        .isTrue(CKA_TOKEN)
        .text(CKA_LABEL, kRsaLabel)
        .bytes(CKA_ID, ckaId)
        .bytes(CKA_MODULUS, key.modulus)
        .bytes(CKA_PRIME_1, key.prime1)
        .bytes(CKA_PRIME_2, key.prime2)
        .bytes(CKA_EXPONENT_1, key.exponent1)
        .bytes(CKA_EXPONENT_2, key.exponent2)
        .bytes(CKA_COEFFICIENT, key.coefficient)
        .bytes(CKA_PUBLIC_EXPONENT, key.publicExponent)
        .bytes(CKA_PRIVATE_EXPONENT, key.privateExponent);
    markSecret(privateKey);
    privateKey.create(session);

    CreationTemplate publicKey;
    publicKey.number(CKA_CLASS, CKO_PUBLIC_KEY)
        .number(CKA_KEY_TYPE, CKK_RSA)
        .isTrue(CKA_TOKEN)
        .bytes(CKA_ID, ckaId)
        .text(CKA_LABEL, kRsaLabel)
        .bytes(CKA_MODULUS, key.modulus)
        .bytes(CKA_PUBLIC_EXPONENT, key.publicExponent);
    publicKey.create(session);
}

void createEcKeys(p11::Session& session, const EcKeyData& key, const Bytes& ckaId) {
    CreationTemplate privateKey;
    privateKey.number(CKA_CLASS, CKO_PRIVATE_KEY)
        .number(CKA_KEY_TYPE, CKK_EC)
        .isTrue(CKA_TOKEN)
        .text(CKA_LABEL, kEcLabel)
        .bytes(CKA_EC_PARAMS, key.ecParams)
        .bytes(CKA_VALUE, key.value)
        .bytes(CKA_ID, ckaId);
    markSecret(privateKey);
    privateKey.create(session);

    CreationTemplate publicKey;
    publicKey.number(CKA_CLASS, CKO_PUBLIC_KEY)
        .number(CKA_KEY_TYPE, CKK_EC)
        .isTrue(CKA_TOKEN)
        .text(CKA_LABEL, kEcLabel)
        .bytes(CKA_ID, ckaId)
        .bytes(CKA_EC_PARAMS, key.ecParams)
        .bytes(CKA_EC_POINT, key.ecPoint);
    publicKey.create(session);
}

// The DER subject name of a certificate; empty when it does not decode.
Bytes subjectOf(const Bytes& certificate) {
    const X509Handle decoded = x509FromDer(certificate);
    if (!decoded) return {};
    return encodeDer<X509_NAME>(i2d_X509_NAME, X509_get_subject_name(decoded.get())).value_or(Bytes{});
}

}  // namespace

void createCertificateObject(p11::Session& session, const Bytes& ckaId, const Bytes& certificate) {
    CreationTemplate object;
    object.number(CKA_CLASS, CKO_CERTIFICATE)
        .number(CKA_CERTIFICATE_TYPE, CKC_X_509)
        .number(CKA_CERTIFICATE_CATEGORY, 1)  // token user
        .bytes(CKA_VALUE, certificate)
        .isTrue(CKA_TOKEN)
        .bytes(CKA_ID, ckaId);
    // Modules that follow the standard strictly refuse an X.509 certificate
    // object without its subject; a body that does not decode goes to the
    // token as it is, and the token decides.
    const Bytes subject = subjectOf(certificate);
    if (!subject.empty()) object.bytes(CKA_SUBJECT, subject);
    object.create(session);
}

void createKeyObjects(p11::Session& session, const KeyAlternative& key, const Bytes& ckaId) {
    if (std::holds_alternative<std::monostate>(key)) throw BackendException(StatusCode::InternalError);
    try {
        if (const auto* rsa = std::get_if<RsaKeyData>(&key))
            createRsaKeys(session, *rsa, ckaId);
        else
            createEcKeys(session, std::get<EcKeyData>(key), ckaId);
    } catch (const p11::AttributeValueInvalidException&) {
        throw BackendException(StatusCode::DeviceKeyNotSupported);
    } catch (const p11::CurveNotSupportedException&) {
        // Only EC keys name a curve.
        if (std::holds_alternative<RsaKeyData>(key)) throw;
        throw BackendException(StatusCode::DeviceKeyNotSupported);
    }
}

}  // namespace Backend

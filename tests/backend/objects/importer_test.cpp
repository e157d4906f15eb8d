// Import files made by the openssl CLI (data/make-fixtures.sh), read into
// import data; key layouts are checked against what asn1parse decodes.
#include "backend/source/parser/importer.h"

#include "test_support.h"

#include <openssl/bn.h>

#include <variant>

namespace {

using namespace objects_test;
using Backend::Bytes;
using Backend::StatusCode;

// The status codes as the int that statusOf reports.
constexpr int status(StatusCode code) {
    return static_cast<int>(code);
}

// With out null, i2d_X509 allocates the buffer itself. A negative length on failure is clamped to
// 0, so the result is then empty; OPENSSL_free releases the allocation.
Bytes der(const Backend::X509Handle& certificate) {
    unsigned char* out = nullptr;
    const int length = i2d_X509(certificate.get(), &out);
    Bytes bytes(out, out + std::max(length, 0));
    OPENSSL_free(out);
    return bytes;
}

// A failed read is recorded as a test failure, but the empty handle is still returned to the
// caller.
Backend::Pkcs12Handle container(const std::string& name) {
    auto handle = Backend::readPkcs12File(dataFile(name));
    EXPECT_TRUE(handle) << name;
    return handle;
}

struct CertificateFileCase {
    const char* file;
    // Null means the file must give no certificate at all.
    const char* certificate;  // DER file of the certificate found; null: none
};

// Takes PEM or DER. Text and other PEM blocks before the first certificate are skipped, the first
// of several certificates is taken, and bytes after a DER certificate are ignored. Non-certificate
// input gives an empty handle rather than a throw.
TEST(ImporterTest, ReadX509FileFindsTheFirstCertificateOrNone) {
    const CertificateFileCase cases[] = {
        {"rsa.cert.pem", "rsa.cert.der"},
        {"rsa.cert.der", "rsa.cert.der"},
        {"text-before.pem", "rsa.cert.der"},  // text and a public key block before it
        {"several.pem", "ec.cert.der"},
        {"trailing.der", "rsa.cert.der"},
        {"garbage.bin", nullptr},
        {"rsa.p12", nullptr},
        {"rsa.key.pem", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto certificate = Backend::readX509File(dataFile(c.file));
        if (c.certificate == nullptr) {
            EXPECT_FALSE(certificate);
        } else {
            ASSERT_TRUE(certificate);
            // The certificate is encoded back to DER and compared byte for byte with the fixture.
            EXPECT_EQ(der(certificate), dataBytes(c.certificate));
        }
    }
}

// Only DER PKCS#12 containers are accepted: a DER certificate or random bytes give an empty
// handle.
TEST(ImporterTest, ReadPkcs12FileAcceptsOnlyDerContainers) {
    EXPECT_TRUE(Backend::readPkcs12File(dataFile("rsa.p12")));
    EXPECT_TRUE(Backend::readPkcs12File(dataFile("legacy.p12")));
    EXPECT_FALSE(Backend::readPkcs12File(dataFile("rsa.cert.der")));
    EXPECT_FALSE(Backend::readPkcs12File(dataFile("garbage.bin")));
}

// dataFile("") names the data folder itself. A missing file and a folder each give FileSystemError
// from all three readers.
TEST(ImporterTest, UnreadablePathsAreFileSystemErrors) {
    const fs::path missing = dataFile("no-such-file.pem");
    const fs::path folder = dataFile("");
    for (const fs::path& path : {missing, folder}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(statusOf([&] { Backend::readFile(path); }), status(StatusCode::FileSystemError));
        EXPECT_EQ(statusOf([&] { Backend::readX509File(path); }), status(StatusCode::FileSystemError));
        EXPECT_EQ(statusOf([&] { Backend::readPkcs12File(path); }), status(StatusCode::FileSystemError));
    }
    // readFile does no decoding: the garbage bytes come back unchanged.
    EXPECT_EQ(Backend::readFile(dataFile("garbage.bin")), dataBytes("garbage.bin"));
}

TEST(ImporterTest, CertificateGivesItsDerAndKeyBitsAndNoKey) {
    const auto certificate = Backend::readX509File(dataFile("ec.cert.pem"));
    ASSERT_TRUE(certificate);
    const Backend::ImportData data = Backend::importDataFromX509(certificate.get());
    EXPECT_EQ(data.certificate, dataBytes("ec.cert.der"));
    EXPECT_EQ(data.publicKey, subjectPublicKeyBits("ec.pub.der"));
    // Index 2 of the key variant, beyond 0 RSA and 1 EC: a certificate carries no private key.
    EXPECT_EQ(data.key.index(), 2u);
}

struct ContainerCase {
    const char* file;
    const char* password;
    // When set, the import must throw with this status, and the remaining fields are not used.
    std::optional<StatusCode> failure;
    std::size_t keyIndex;     // 0 RSA, 1 EC
    const char* certificate;  // DER file; null: no certificate
    const char* publicKey;    // SubjectPublicKeyInfo file whose bits identify the pair
};

// Both a wrong password and an empty one give DecodeError, a container with no key does as well,
// and an Ed25519 key gives UnsupportedAlgorithm.
TEST(ImporterTest, Pkcs12ContainersGiveKeyAndMatchingCertificate) {
    const ContainerCase cases[] = {
        {"rsa.p12", kPassword, std::nullopt, 0, "rsa.cert.der", "rsa.pub.der"},
        {"ec.p12", kPassword, std::nullopt, 1, "ec.cert.der", "ec.pub.der"},
        {"legacy.p12", kPassword, std::nullopt, 0, "rsa.cert.der", "rsa.pub.der"},  // RC2 and 3DES
        {"key-only.p12", kPassword, std::nullopt, 1, nullptr, "ec.pub.der"},
        {"rsa.p12", "wrong password", StatusCode::DecodeError, 0, nullptr, nullptr},
        {"rsa.p12", "", StatusCode::DecodeError, 0, nullptr, nullptr},
        {"cert-only.p12", kPassword, StatusCode::DecodeError, 0, nullptr, nullptr},
        {"ed25519.p12", kPassword, StatusCode::UnsupportedAlgorithm, 0, nullptr, nullptr},
        // Explicit parameters of a named curve are taken as that curve.
        {"explicit-curve.p12", kPassword, std::nullopt, 1, nullptr, "explicit-curve.pub.der"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.password);
        const auto p12 = container(c.file);
        if (c.failure) {
            // Only the status is checked for failing cases, and the loop moves on to the next
            // case.
            EXPECT_EQ(statusOf([&] { Backend::importDataFromPkcs12(p12.get(), c.password); }), status(*c.failure));
            continue;
        }
        const Backend::ImportData data = Backend::importDataFromPkcs12(p12.get(), c.password);
        EXPECT_EQ(data.key.index(), c.keyIndex);
        // Without a certificate, the certificate field must be empty bytes.
        EXPECT_EQ(data.certificate, c.certificate ? dataBytes(c.certificate) : Bytes{});
        // The public key bits tie the imported key to its SubjectPublicKeyInfo fixture.
        EXPECT_EQ(data.publicKey, subjectPublicKeyBits(c.publicKey));
    }
}

// The INTEGERs of the PKCS#1 RSAPrivateKey: version, n, e, d, p, q, dp, dq, qinv.
TEST(ImporterTest, RsaNumbersMatchThePrivateKeyAsAsn1parseReadsIt) {
    // The INTEGERs at depth 1 are the direct fields of the key's outer SEQUENCE; nested items are
    // skipped.
    std::vector<std::string> integers;
    for (const Asn1Item& item : asn1parse(dataFile("rsa.key.der")))
        if (item.depth == 1 && item.tag == "INTEGER") integers.push_back(item.value);
    ASSERT_EQ(integers.size(), 9u);

    const auto p12 = container("rsa.p12");
    const auto data = Backend::importDataFromPkcs12(p12.get(), kPassword);
    const auto& rsa = std::get<Backend::RsaKeyData>(data.key);
    // hex(..., true) is compared against asn1parse's printed value for each field, in the order of
    // the PKCS#1 fields.
    EXPECT_EQ(hex(rsa.modulus, true), integers[1]);
    EXPECT_EQ(hex(rsa.publicExponent, true), integers[2]);
    EXPECT_EQ(hex(rsa.privateExponent, true), integers[3]);
    EXPECT_EQ(hex(rsa.prime1, true), integers[4]);
    EXPECT_EQ(hex(rsa.prime2, true), integers[5]);
    EXPECT_EQ(hex(rsa.exponent1, true), integers[6]);
    EXPECT_EQ(hex(rsa.exponent2, true), integers[7]);
    EXPECT_EQ(hex(rsa.coefficient, true), integers[8]);
    // The modulus has its top bit set, so its DER carries a zero byte we must not.
    EXPECT_EQ(rsa.modulus.size(), 256u);
    EXPECT_NE(rsa.modulus.front(), 0);
}

TEST(ImporterTest, EcKeyIsLaidOutAsTheTokenWantsIt) {
    const std::pair<const char*, const char*> containers[] = {
        {"ec.p12", "ec.pub.der"},
        {"explicit-curve.p12", "explicit-curve.pub.der"},
    };
    for (const auto& [file, spki] : containers) {
        SCOPED_TRACE(file);
        const auto p12 = container(file);
        const auto data = Backend::importDataFromPkcs12(p12.get(), kPassword);
        const auto& ec = std::get<Backend::EcKeyData>(data.key);

        // Even for explicit-curve.p12, ecParams holds only the named curve's OID: one item, OBJECT
        // prime256v1.
        const auto params = asn1parse(ec.ecParams);
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0].tag, "OBJECT");
        EXPECT_EQ(params[0].value, "prime256v1");
        // 0x06 is the DER tag for OBJECT IDENTIFIER.
        EXPECT_EQ(ec.ecParams.front(), 0x06);

        // ecPoint is a DER OCTET STRING wrapping the point, whose content equals the
        // SubjectPublicKeyInfo's key bits.
        const auto point = asn1parse(ec.ecPoint);
        ASSERT_EQ(point.size(), 1u);
        EXPECT_EQ(point[0].tag, "OCTET STRING");
        EXPECT_EQ(point[0].value, hex(subjectPublicKeyBits(spki), true));
        // OCTET STRING, length 65, then an uncompressed point.
        ASSERT_GE(ec.ecPoint.size(), 3u);
        // 0x04 is the OCTET STRING tag, and 65 = 1 + 32 + 32 is the uncompressed P-256 length; the
        // inner 0x04 marks the point as uncompressed.
        EXPECT_EQ(ec.ecPoint[0], 0x04);
        EXPECT_EQ(ec.ecPoint[1], 65);
        EXPECT_EQ(ec.ecPoint[2], 0x04);
    }

    // The private value, as the SEC1 key file holds it (fixed width there).
    std::string privateValue;
    for (const Asn1Item& item : asn1parse(dataFile("ec.key.der")))
        if (item.depth == 1 && item.tag == "OCTET STRING") privateValue = item.value;
    // Drops leading zero digits only in whole bytes. The & ~1 rounds the first non-zero position
    // down to even: with "000A12", position 3 becomes 2, which leaves "0A12".
    privateValue.erase(0, privateValue.find_first_not_of('0') & ~std::size_t{1});
    const auto p12 = container("ec.p12");
    const auto data = Backend::importDataFromPkcs12(p12.get(), kPassword);
    // The imported private value carries none of the file's leading zero bytes.
    EXPECT_EQ(hex(std::get<Backend::EcKeyData>(data.key).value, true), privateValue);
}

TEST(ImporterTest, DerHelpersDecodeOrGiveNothing) {
    EXPECT_TRUE(Backend::x509FromDer(dataBytes("rsa.cert.der")));
    EXPECT_FALSE(Backend::x509FromDer(dataBytes("garbage.bin")));
    EXPECT_FALSE(Backend::x509FromDer({}));
    // A certificate's DER is not a SubjectPublicKeyInfo, so publicKeyFromDer gives nothing for it.
    EXPECT_FALSE(Backend::publicKeyFromDer(dataBytes("rsa.cert.der")));
    EXPECT_FALSE(Backend::publicKeyFromDer({}));

    for (const char* spki : {"rsa.pub.der", "ec.pub.der"}) {
        SCOPED_TRACE(spki);
        const auto key = Backend::publicKeyFromDer(dataBytes(spki));
        ASSERT_TRUE(key);
        // publicKeyBits must match the bit string of the same SubjectPublicKeyInfo.
        EXPECT_EQ(Backend::publicKeyBits(key.get()), subjectPublicKeyBits(spki));
    }
}

// Zero gives no bytes at all, and no value gets a leading zero byte. The nine-byte case goes
// beyond 64 bits.
TEST(ImporterTest, BignumToBytesIsMinimalBigEndian) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", ""},
        {"FF", "ff"},
        {"0100", "0100"},
        {"010000000000000000", "010000000000000000"},
    };
    for (const auto& [number, bytes] : cases) {
        SCOPED_TRACE(number);
        BIGNUM* bn = nullptr;
        // With bn null, BN_hex2bn allocates the number; it returns the count of digits read, which
        // is 0 on failure.
        ASSERT_GT(BN_hex2bn(&bn, number), 0);
        // The handle takes ownership, so bn is freed at the end of each iteration.
        const Backend::BignumHandle handle(bn);
        EXPECT_EQ(hex(Backend::bignumToBytes(handle.get())), bytes);
    }
}

}  // namespace

// The CryptoPro provider over the CryptoAPI stand-in, whose containers hold
// GOST certificates and keys made by GnuTLS certtool.
#include "capi_stand_in.h"

#include "backend/source/providers/implementations/cryptopro_provider.h"
#include "backend/source/providers/implementations/der_length.h"

#include "../log_capture.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <regex>

namespace {

using namespace cryptopro_test;
using namespace Backend::capi;
using Backend::CryptoProProvider;
using Backend::ProviderObject;
using ObjectType = Backend::Types::Object::ObjectType;
using State = Backend::Types::ObjectInfoEx::State;

// kToken's serial is the one the container names use. kOtherToken has a serial that no configured
// container carries.
constexpr Backend::Types::tid_t kToken = 7;
constexpr Backend::Types::tid_t kOtherToken = 8;
constexpr std::uint64_t kSerial = 0x3b1e0a6c;
constexpr char kPin[] = "12345678";

// The serial goes into the name as lowercase hex with no padding, matching kSerial by default.
std::string onToken(const std::string& rest, const std::string& serial = "3b1e0a6c") {
    return "SCARD\\zorvana_" + serial + "\\" + rest;
}

json keyWithCertificate(const std::string& stem, int permissions = 0) {
    return {{"certificate", stem + ".cert.der"}, {"publicKey", stem + ".pub.der"}, {"permissions", permissions}};
}

json bareKey(int spec = 1) {
    return {{"publicKey", "gost2012-256-bare.pub.der"}, {"spec", spec}};
}

// The plain name is "name of " plus the unique name, so journal lines show which name a call used.
// extra may replace any field, including uniqueName.
json container(const std::string& uniqueName, json key, json extra = json::object()) {
    json entry = {{"name", "name of " + uniqueName}, {"uniqueName", uniqueName}, {"keys", {std::move(key)}}};
    entry.update(extra);
    return entry;
}

// The subjectPublicKey bits of a DER SubjectPublicKeyInfo, read by OpenSSL,
// which keeps them even for key kinds it cannot decode.
Bytes keyBits(const Bytes& spki) {
    const unsigned char* in = spki.data();
    std::unique_ptr<X509_PUBKEY, decltype(&X509_PUBKEY_free)> key(
        d2i_X509_PUBKEY(nullptr, &in, static_cast<long>(spki.size())), X509_PUBKEY_free);
    if (!key) return {};
    const unsigned char* bits = nullptr;
    int length = 0;
    X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, key.get());
    return Bytes(bits, bits + length);
}

// The provider maps token ids to serials through a SerialTable. objects() lists kToken's objects.
class CryptoProProviderTest : public ::testing::Test {
protected:
    std::vector<ProviderObject> objects(std::string_view pin = "") { return provider->getObjects(kToken, pin); }

    CapiStandIn capi;
    std::unique_ptr<CryptoProProvider> provider = std::make_unique<CryptoProProvider>(
        std::make_shared<SerialTable>(std::map<Backend::Types::tid_t, std::uint64_t>{{kToken, kSerial}, {kOtherToken, 0xab}}));
};

TEST_F(CryptoProProviderTest, IsTheReadOnlyCryptoProProvider) {
    EXPECT_EQ(provider->getProviderType(), Backend::ProviderType::CryptoPro);
}

// The same token's containers whether the CSP filters the enumeration or the
// provider has to.
class ContainerListing : public CryptoProProviderTest, public ::testing::WithParamInterface<bool> {};

// Of six containers, three are listed, in configuration order: the certificate, the bare key and
// the one whose serial has leading zeros. The excluded ones are a unique name with another serial,
// a REGISTRY name and a longer serial.
TEST_P(ContainerListing, GivesOnlyTheTokensCardContainers) {
    capi.configure({{"filterParameter", GetParam()},
                    {"containers",
                     {container(onToken("0A00\\cert"), keyWithCertificate("gost2012-256")),
                      container(onToken("0A00\\other token"), keyWithCertificate("gost2001"), {{"uniqueName", onToken("x", "13b1e0a6c")}}),
                      container("REGISTRY\\zorvana_3b1e0a6c\\copy", keyWithCertificate("gost2012-512")),
                      container(onToken("0A00\\bare"), bareKey(2)),
                      container("SCARD\\zorvana_3b1e0a6c0\\longer serial", keyWithCertificate("gost2001")),
                      container("SCARD\\zorvana_003b1e0a6c\\leading zeros", keyWithCertificate("gost2012-512"))}}});
    const std::vector<ProviderObject> listed = objects();

    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].type, ObjectType::CertificateWithKey);
    EXPECT_EQ(listed[0].body, fileBytes(fixture("gost2012-256.cert.der")));
    // Without certificate: the public key as certtool encodes it, byte for byte.
    EXPECT_EQ(listed[1].type, ObjectType::KeyPair);
    EXPECT_EQ(hex(listed[1].body), hex(fileBytes(fixture("gost2012-256-bare.pub.der"))));
    EXPECT_EQ(listed[2].body, fileBytes(fixture("gost2012-512.cert.der")));

    // Containers of other tokens and outside the card are never opened.
    for (const std::string& line : capi.journalLines("acquire container=\"")) {
        EXPECT_EQ(line.find("REGISTRY"), std::string::npos) << line;
        EXPECT_EQ(line.find("13b1e0a6c"), std::string::npos) << line;
        EXPECT_EQ(line.find("3b1e0a6c0"), std::string::npos) << line;
    }
    // The CSP is asked to filter only when the parameter accepts it.
    EXPECT_EQ(capi.journalLines("filter").size(), GetParam() ? 1u : 0u);
    // Listing acquires exactly one context with no container, for enumeration only.
    EXPECT_EQ(capi.journalLines("acquire container=<null>"),
              std::vector<std::string>{"acquire container=<null> provider=\"" + std::string(kGost2012ProviderName) +
                                       "\" type=80 flags=4026531904"});
    EXPECT_EQ(capi.openHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(CspFilter, ContainerListing, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Accepted" : "Refused"; });

// Each GOST key fixture is stored without a certificate, then its listed key is compared with the
// key in that fixture's certificate.
TEST_F(CryptoProProviderTest, PublicKeysCarryTheKeyBitsOfTheirCertificates) {
    // What the object cache matches key pairs by: the CSP's key without
    // certificate must give the same bits as the certificate of that key.
    for (const std::string stem : {"gost2001", "gost2012-256", "gost2012-512"}) {
        capi.configure({{"containers", {container(onToken(stem), {{"publicKey", stem + ".pub.der"}})}}});
        const auto listed = objects();
        ASSERT_EQ(listed.size(), 1u) << stem;
        EXPECT_EQ(listed[0].type, ObjectType::KeyPair);
        EXPECT_EQ(hex(listed[0].body), hex(fileBytes(fixture(stem + ".pub.der")))) << stem;

        const Bytes certificate = fileBytes(fixture(stem + ".cert.der"));
        const unsigned char* in = certificate.data();
        std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &in, static_cast<long>(certificate.size())),
                                                         X509_free);
        ASSERT_NE(x509, nullptr);
        const unsigned char* bits = nullptr;
        int length = 0;
        X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, X509_get_X509_PUBKEY(x509.get()));
        EXPECT_EQ(keyBits(listed[0].body), Bytes(bits, bits + length)) << stem;
    }
}

// With a PIN given, it goes to the plain and signature containers but not to the fkc\one
// container. With an empty PIN, no PIN calls occur.
TEST_F(CryptoProProviderTest, PinIsPresentedExceptToFkcContainersAndWhenEmpty) {
    capi.configure({{"containers",
                     {container(onToken("plain"), keyWithCertificate("gost2012-256"), {{"pin", kPin}}),
                      container(onToken("fkc\\one"), keyWithCertificate("gost2012-512")),
                      container(onToken("signature"), bareKey(2), {{"pin", kPin}})}}});
    EXPECT_EQ(objects(kPin).size(), 3u);
    EXPECT_EQ(capi.journalLines("pin"),
              (std::vector<std::string>{"pin container=\"name of " + onToken("plain") + "\" pin=\"12345678\"",
                                        "pin container=\"name of " + onToken("signature") + "\" pin=\"12345678\""}));

    capi.reset();
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_TRUE(capi.journalLines("pin").empty());

    capi.reset();
    const auto fkc = objects(kPin)[1].id;
    provider->getObjectInfoEx(kToken, fkc, kPin);
    // After the reset, the listing adds two PIN calls and the info lookup on the fkc object adds
    // none.
    EXPECT_EQ(capi.journalLines("pin").size(), 2u);  // the listing's two, none for the fkc container
}

// One container that cannot be read, between two good ones.
struct BrokenContainer {
    const char* name;
    json container;
};

// Lets gtest print a case by its name instead of its JSON.
void PrintTo(const BrokenContainer& c, std::ostream* out) {
    *out << c.name;
}

class OneBrokenContainer : public CryptoProProviderTest, public ::testing::WithParamInterface<BrokenContainer> {};

// Whatever makes the middle container fail, its neighbours are still listed, the failure is logged
// and no handle stays open.
TEST_P(OneBrokenContainer, LeavesOutOnlyThatContainer) {
    capi.configure({{"containers",
                     {container(onToken("good 1"), keyWithCertificate("gost2001")), GetParam().container,
                      container(onToken("good 2"), bareKey())}}});
    LogCapture log;
    const auto listed = objects(kPin);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].body, fileBytes(fixture("gost2001.cert.der")));
    EXPECT_EQ(listed[1].type, ObjectType::KeyPair);
    EXPECT_FALSE(log.texts().empty());
    EXPECT_EQ(capi.openHandles(), 0);
}

const std::string kBroken = onToken("broken");

// Each case is named by its name field and fails at a different step: acquisition, PIN, key
// lookup, export, certificate parsing or key blob decoding.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OneBrokenContainer,
    ::testing::Values(
        BrokenContainer{"CannotBeOpened", container(kBroken, bareKey(), {{"acquireError", 0x80100069}})},
        BrokenContainer{"WrongPin", container(kBroken, bareKey(), {{"pin", "other"}})},
        BrokenContainer{"NoKey", {{"name", "n"}, {"uniqueName", kBroken}, {"keys", json::array()}}},
        BrokenContainer{"ExportFails", container(kBroken, {{"publicKey", "gost2001.pub.der"}, {"exportError", 0x80090020}})},
        BrokenContainer{"CertificateIsNoDer", container(kBroken, {{"certificateHex", "3003020101"}})},
        BrokenContainer{"KeyIsNotGost", container(kBroken, {{"publicKey", "gost2001.pub.der"}, {"algId", 0x8004}})},
        BrokenContainer{"UnknownGostKey", container(kBroken, {{"publicKey", "gost2001.pub.der"}, {"algId", 0x2E24}})},
        BrokenContainer{"BlobCutShort", container(kBroken, {{"blobHex", "0620000049ae0000"}})},
        BrokenContainer{"ParametersPastTheEnd",
                        container(kBroken, {{"blobHex", "06200000492e00004d41473100010000307f0601"}})},
        BrokenContainer{"NoKeyBytes", container(kBroken, {{"blobHex", "06200000492e00004d414731000100003003060100"}})}),
    [](const auto& info) { return std::string(info.param.name); });

// A second listing returns the same bodies under new ids, all above the first listing's. Ids from
// both listings still resolve.
TEST_F(CryptoProProviderTest, EveryListingIssuesNewIdsAndOldOnesKeepWorking) {
    capi.configure({{"containers",
                     {container(onToken("exportable"), keyWithCertificate("gost2012-256", 0x3f)),
                      container(onToken("kept"), keyWithCertificate("gost2012-512", 0x3b))}}});
    const auto first = objects();
    const auto second = objects();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].body, first[0].body);
    EXPECT_GT(second[0].id, first[1].id);

    for (const auto& listing : {first, second}) {
        // Permissions 0x3f and 0x3b differ only in bit 0x04. That bit alone separates Extractable
        // from NotExtractable here.
        EXPECT_EQ(provider->getObjectInfoEx(kToken, listing[0].id, "").state, State::Extractable);
        const auto info = provider->getObjectInfoEx(kToken, listing[1].id, "");
        EXPECT_EQ(info.state, State::NotExtractable);
        EXPECT_FALSE(info.validFrom || info.validTo);
    }
    // An id never issued gives a status error.
    EXPECT_EQ(statusOf([&] { provider->getObjectInfoEx(kToken, second[1].id + 100, ""); }), 16);
}

// keyAlgorithm chooses the CSP: 0 gives the 2001 provider, 1 and 3 the 2012 one, and 2 the strong
// one. The container name is the plain one, and the key spec comes from the stored key.
TEST_F(CryptoProProviderTest, ContainerInfoNamesTheContainerKeySpecAndCsp) {
    capi.configure({{"containers", {container(onToken("signing"), bareKey(2))}}});
    const auto id = objects().at(0).id;
    struct Row {
        int keyAlgorithm;
        const char* cspName;
        DWORD cspType;
    };
    for (const Row row : {Row{0, kGost2001ProviderName, 75}, Row{1, kGost2012ProviderName, 80},
                          Row{2, kGost2012StrongProviderName, 81}, Row{3, kGost2012ProviderName, 80}}) {
        const auto info = provider->getCspContainerInfo(id, row.keyAlgorithm);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->containerName, "name of " + onToken("signing"));
        EXPECT_EQ(info->keySpec, AT_SIGNATURE);
        EXPECT_EQ(info->cspName, row.cspName);
        EXPECT_EQ(info->cspType, row.cspType);
    }
    // An unknown id throws out_of_range rather than a status error.
    EXPECT_THROW(provider->getCspContainerInfo(id + 100, 1), std::out_of_range);
}

TEST_F(CryptoProProviderTest, ListingFailuresPropagate) {
    // The SerialTable's error for an unknown token reaches the caller.
    EXPECT_EQ(statusOf([&] { provider->getObjects(99, ""); }), 3);
    // A token without containers on a CSP that has others.
    capi.configure({{"containers", {container(onToken("x"), bareKey())}}});
    // kOtherToken's serial matches no container, so the list is empty, not an error.
    EXPECT_TRUE(provider->getObjects(kOtherToken, "").empty());
}

TEST(GostKeyBlob, BecomesASubjectPublicKeyInfo) {
    // Algorithm 0x2E1E, parameters SEQUENCE { OID 1.2.643.2.2.35.1 }, four key bytes.
    const Bytes blob = fromHex("06200000" "1e2e0000" "4d41473100010000" "300906072a850302022301" "01020304");
    // Lengths add up: the outer 0x1e (30) holds the 2+19 byte algorithm part and the 2+7 byte BIT
    // STRING. The BIT STRING is one unused-bits byte plus an OCTET STRING of the four key bytes.
    EXPECT_EQ(hex(Backend::subjectPublicKeyInfoFromBlob(blob)),
              "301e"
              "3013" "06062a8503020213" "300906072a850302022301"
              "0307" "00" "0404" "01020304");
}

TEST(GostKeyBlob, RefusesKeysItCannotDescribe) {
    // Only the algorithm id changes, as four little-endian bytes; the rest is one valid parameter
    // set and one key byte.
    const auto failure = [](const std::string& algId) {
        return errorOf([&] {
            Backend::subjectPublicKeyInfoFromBlob(fromHex("06200000" + algId + "4d414731000100003003060100" "01"));
        });
    };
    EXPECT_EQ(failure("04800000"), "Key type is not gost");
    EXPECT_EQ(failure("00a40000"), "Unknown key type");
    EXPECT_EQ(failure("49ae0000"), "Unknown key type");
    // 0x2E49 is accepted, so the other three ids fail on the id alone.
    EXPECT_EQ(failure("492e0000"), std::nullopt);
}

TEST(ContainerNamePattern, MatchesTheWholeSerialOnly) {
    // The pattern the CSP is given, and the filter that applies it here.
    const std::regex pattern(Backend::containerNamePattern(0xabc));
    for (const char* name : {"SCARD\\t_abc\\c", "SCARD\\t_0abc\\c", "abc", "SCARD\\abc", "x\nabc\ny", "x-\nabc"}) {
        EXPECT_TRUE(std::regex_match(name, pattern)) << name;
        EXPECT_TRUE(Backend::containerNameBelongsTo(name, 0xabc)) << name;
    }
    // Another hex digit on either side of the serial, uppercase hex, or an empty name each prevent
    // a match.
    for (const char* name : {"SCARD\\t_1abc\\c", "SCARD\\t_abcd\\c", "SCARD\\t_ab\\c", "SCARD\\t_ABC\\c",
                             "x\n\nabc", "abc\ny\n", "\rx_abc", ""}) {
        EXPECT_FALSE(std::regex_match(name, pattern)) << name;
        EXPECT_FALSE(Backend::containerNameBelongsTo(name, 0xabc)) << name;
    }
    // Leading zeros are allowed, but at least one digit must be present.
    EXPECT_TRUE(Backend::containerNameBelongsTo("SCARD\\t_000\\c", 0));
    EXPECT_FALSE(Backend::containerNameBelongsTo("SCARD\\t_\\c", 0));
}

// Names come from the CSP: a very long one is filtered like any other.
TEST(ContainerNamePattern, LongNamesAreFilteredToo) {
    // Only the name holding "_abc\" is kept. The 100000-character filler alone and filler+"abcd"
    // are rejected.
    const std::string filler(100000, 'x');
    const std::vector<std::string> names = {filler, "SCARD\\" + filler + "_abc\\c", filler + "abcd"};
    EXPECT_EQ(Backend::tokenContainerNames(names, 0xabc), std::vector<std::string>{names[1]});
}

TEST(DerLength, EncodesAndReadsDefiniteLengths) {
    struct Row {
        std::size_t length;
        const char* encoding;
    };
    // For example, 256 needs two length bytes, so the encoding is 82 01 00 and tlvSize is 1+3+256
    // = 260.
    for (const Row row : {Row{0, "00"}, Row{127, "7f"}, Row{128, "8180"}, Row{255, "81ff"}, Row{256, "820100"},
                          Row{0x1234567, "8401234567"}}) {
        Bytes encoded;
        Backend::appendLength(encoded, row.length);
        EXPECT_EQ(hex(encoded), row.encoding);
        EXPECT_EQ(Backend::lengthOfLength(row.length), encoded.size());
        EXPECT_EQ(Backend::tlvSize(row.length), 1 + encoded.size() + row.length);
        EXPECT_EQ(Backend::lengthFieldSize(encoded[0]), encoded.size());
        EXPECT_EQ(Backend::readLength(encoded), row.length);
    }
    // The indefinite form reads as length 0.
    EXPECT_EQ(Backend::readLength(fromHex("80")), 0u);  // indefinite form
    EXPECT_EQ(Backend::readLength(fromHex("880102030405060708")), 0x0102030405060708u);
    // Nine length bytes exceed the eight that readLength accepts.
    EXPECT_EQ(statusOf([] { Backend::readLength(fromHex("89010203040506070809")); }), 17);
    EXPECT_EQ(statusOf([] { Backend::readLength(fromHex("8201")); }), 17);  // runs past the bytes
}

}  // namespace

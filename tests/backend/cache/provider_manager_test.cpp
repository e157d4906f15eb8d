// The object cache over providers that stand in for PKCS#11 (type 0) and
// CryptoPro CSP (type 1): merging, the PIN a load uses, loader failures,
// provider choice and the order of writes.
#include "fake_objects.h"

#include "backend/source/provider_manager.h"
#include "backend/source/store.h"

#include "../log_capture.h"

#include <gtest/gtest.h>

namespace cache_test {
namespace {

using Backend::StatusCode;

// Turns a StatusCode into the int form that statusOf returns, so expectations compare like with
// like.
constexpr int status(StatusCode code) {
    return static_cast<int>(code);
}

// Returns the code of a BackendException thrown by the call, or nullopt if the call returns
// normally. Any other exception passes through, which is why some tests use EXPECT_THROW instead.
template <typename Call>
std::optional<int> statusOf(Call call) {
    try {
        call();
    } catch (const Backend::BackendException& e) {
        return e.code();
    }
    return std::nullopt;
}

class CacheTest : public testing::Test {
protected:
    // The PKCS#11 fake is the manager's writing provider; there are no further writers, and the
    // CryptoPro CSP fake is its only reader. The same store is passed for both store parameters,
    // and a FakeParser decodes the bodies.
    CacheTest() {
        auto pkcs11 = std::make_unique<FakeProvider>(Backend::ProviderType::Pkcs11);
        auto cryptoPro = std::make_unique<FakeProvider>(Backend::ProviderType::CryptoPro);
        // Raw pointers are taken before ownership moves into the manager; they stay valid for as
        // long as manager_ lives.
        pkcs11_ = pkcs11.get();
        cryptoPro_ = cryptoPro.get();
        std::vector<std::unique_ptr<Backend::ReadWriteProvider>> noWriters;
        std::vector<std::unique_ptr<Backend::ReadProvider>> readers;
        readers.push_back(std::move(cryptoPro));
        manager_ = std::make_unique<Backend::ProviderManager>(std::move(pkcs11), std::span(noWriters),
                                                              std::span(readers), store_, store_,
                                                              std::make_unique<FakeParser>());
    }

    // A token the store knows, with a PIN record, as the Dispatcher leaves it.
    Backend::Types::tid_t knownToken(bool withPinRecord = true) {
        // Each token takes the next id and uses it as its slot id and as its serial. Without a PIN
        // record, a later load fails, as LoaderOfABrokenTokenLoadsNothing relies on.
        const Backend::Types::tid_t tid = nextTid_++;
        store_->setSlotId(tid, tid);
        store_->setSerial(tid, tid);
        if (withPinRecord) store_->createPinRecord(tid);
        return tid;
    }

    // What the list of a token shows: each object's body and provider types.
    std::vector<std::pair<std::string, std::set<int>>> listing(Backend::Types::tid_t tid) {
        // Pairs each listed object's json, its body, with the set of provider types that hold it,
        // in the manager's order.
        std::vector<std::pair<std::string, std::set<int>>> shown;
        for (const auto oid : manager_->getObjectIds(tid)) {
            const auto object = manager_->getObjectInfo(oid);
            shown.emplace_back(object.json, object.providerTypes);
        }
        return shown;
    }

    // First, so it outlives the loader threads that may still log.
    LogCapture log_;
    std::shared_ptr<Backend::Store> store_ = std::make_shared<Backend::Store>();
    FakeProvider* pkcs11_ = nullptr;
    FakeProvider* cryptoPro_ = nullptr;
    std::unique_ptr<Backend::ProviderManager> manager_;
    Backend::Types::tid_t nextTid_ = 0;
};

using Listing = std::vector<std::pair<std::string, std::set<int>>>;

// provider is 0 for the PKCS#11 fake and 1 for the CryptoPro CSP fake, as the test's routing reads
// it.
struct Stored {
    int provider;
    ObjectType type;
    const char* body;
};

struct MergeCase {
    const char* name;
    std::vector<Stored> stored;
    Listing expected;
    bool cryptoProFails = false;
};

const std::set<int> kPkcs11{0};
const std::set<int> kCryptoPro{1};
const std::set<int> kBoth{0, 1};
constexpr auto kWithKey = ObjectType::CertificateWithKey;
constexpr auto kAlone = ObjectType::Certificate;
constexpr auto kKeyPair = ObjectType::KeyPair;

// Each case gives the objects per provider and the listing expected after merging. In the first
// case, the two certificates with keys come first in load order, then the lone CA certificate,
// then the key pair. In the third case, spki:k1 disappears under cert:a:k1, which shares its k1.
const MergeCase kMergeCases[] = {
    {"CertificatesWithKeysComeFirst",
     {{0, kAlone, "cert:ca:k0"}, {0, kWithKey, "cert:a:k1"}, {1, kKeyPair, "spki:k9"}, {1, kWithKey, "cert:b:k2"}},
     {{"cert:a:k1", kPkcs11}, {"cert:b:k2", kCryptoPro}, {"cert:ca:k0", kPkcs11}, {"spki:k9", kCryptoPro}}},
    {"SameObjectFromBothProvidersIsListedOnce",
     {{0, kWithKey, "cert:a:k1"}, {1, kWithKey, "cert:a:k1"}, {0, kKeyPair, "spki:k2"}, {1, kKeyPair, "spki:k2"}},
     {{"cert:a:k1", kBoth}, {"spki:k2", kBoth}}},
    {"KeyPairCoveredByTheCertificateOfItsKey",
     {{0, kWithKey, "cert:a:k1"}, {1, kKeyPair, "spki:k1"}},
     {{"cert:a:k1", kPkcs11}}},
    {"CertificateAloneCoveredByTheSameCertificateWithKey",
     {{0, kAlone, "cert:a:k1"}, {0, kWithKey, "cert:a:k1"}},
     {{"cert:a:k1", kPkcs11}}},
    {"SameTypeAndBodyTwiceFromOneProviderIsOneObject",
     {{0, kWithKey, "cert:a:k1"}, {0, kWithKey, "cert:a:k1"}},
     {{"cert:a:k1", kPkcs11}}},
    {"ProviderThatFailsContributesNothing",
     {{0, kAlone, "cert:a:k1"}, {1, kWithKey, "cert:b:k2"}},
     {{"cert:a:k1", kPkcs11}},
     true},
    {"UndecodableObjectIsLeftOutAndTheRestLoads",
     {{0, kWithKey, "bad"}, {0, kAlone, "cert:a:k1"}},
     {{"cert:a:k1", kPkcs11}}},
    {"EmptyToken", {}, {}},
};

class Merge : public CacheTest, public testing::WithParamInterface<MergeCase> {};

// Objects are put into the fakes before addTokenRecord, so the very first load already sees them.
TEST_P(Merge, ListsEachObjectOnceInTheMergedOrder) {
    const auto tid = knownToken();
    for (const Stored& object : GetParam().stored)
        (object.provider == 0 ? pkcs11_ : cryptoPro_)->put(tid, object.type, object.body);
    cryptoPro_->failLoads = GetParam().cryptoProFails;
    manager_->addTokenRecord(tid);
    EXPECT_EQ(listing(tid), GetParam().expected);
    EXPECT_TRUE(store_->isValid(tid));

    // A reload gives the same objects under new ids.
    const auto before = manager_->getObjectIds(tid);
    // After a reload, every new id is greater than every old one: the first new id exceeds the
    // last old id. The empty case has no ids to compare.
    manager_->reloadObjects(tid);
    const auto after = manager_->getObjectIds(tid);
    EXPECT_EQ(listing(tid), GetParam().expected);
    ASSERT_EQ(after.size(), before.size());
    if (!before.empty()) {
        EXPECT_GT(after.front(), before.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Merge, testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three tokens: one with no PIN stored, one with the User's PIN, and one with only the Admin's
// PIN. Each provider records the PIN its load got, and only the User's PIN is ever passed on;
// otherwise the PIN is empty.
TEST_F(CacheTest, ALoadUsesTheCachedUserPinOnly) {
    struct Case {
        std::optional<Backend::UserType> who;
        const char* expected;
    };
    for (const Case& c : {Case{std::nullopt, ""}, Case{Backend::UserType::User, "11111111"},
                          Case{Backend::UserType::Admin, ""}}) {
        const auto tid = knownToken();
        if (c.who) store_->setPin(tid, *c.who, "11111111");
        manager_->addTokenRecord(tid);
        manager_->getObjectIds(tid);
        EXPECT_EQ(pkcs11_->pins().back(), c.expected);
        EXPECT_EQ(cryptoPro_->pins().back(), c.expected);
    }
}

// A token already marked invalid is not loaded at all: the provider records no call, and the
// manager logs why.
TEST_F(CacheTest, LoaderOfABrokenTokenLoadsNothing) {
    const auto broken = knownToken();
    pkcs11_->put(broken, kAlone, "cert:a:k1");
    store_->markInvalid(broken);
    manager_->addTokenRecord(broken);
    EXPECT_TRUE(manager_->getObjectIds(broken).empty());
    EXPECT_TRUE(log_.contains("Can't load objects because of broken token"));
    EXPECT_TRUE(pkcs11_->calls().empty());

    // A load that fails marks the token invalid; its list stays empty.
    const auto failing = knownToken(false);
    pkcs11_->put(failing, kAlone, "cert:a:k1");
    manager_->addTokenRecord(failing);
    EXPECT_TRUE(manager_->getObjectIds(failing).empty());
    EXPECT_FALSE(store_->isValid(failing));
    EXPECT_TRUE(log_.contains("map::at"));
}

// Added starts a load. InfoUpdated replaces the record, so the ids change. clearObjectCache
// empties the list but keeps the record. Removed, and likewise the invalid-token handler, drop the
// record, so later calls report TokenNotPresent.
TEST_F(CacheTest, RecordsComeAndGoWithTokenEvents) {
    const auto tid = knownToken();
    pkcs11_->put(tid, kAlone, "cert:a:k1");
    auto onEvent = manager_->makeTokenEventHandler();
    EXPECT_TRUE(onEvent({tid, Backend::Types::TokenEvent::Type::Added}));
    const auto first = manager_->getObjectIds(tid);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(manager_->getTokenIdByObject(first[0]), tid);
    // Any event but a removal starts a fresh load into a new record.
    EXPECT_TRUE(onEvent({tid, Backend::Types::TokenEvent::Type::InfoUpdated}));
    EXPECT_NE(manager_->getObjectIds(tid), first);

    manager_->clearObjectCache(tid);
    EXPECT_TRUE(manager_->getObjectIds(tid).empty());

    EXPECT_TRUE(onEvent({tid, Backend::Types::TokenEvent::Type::Removed}));
    EXPECT_EQ(statusOf([&] { manager_->getObjectIds(tid); }), status(StatusCode::TokenNotPresent));
    EXPECT_EQ(statusOf([&] { manager_->reloadObjects(tid); }), status(StatusCode::TokenNotPresent));
    EXPECT_EQ(statusOf([&] { manager_->clearObjectCache(tid); }), status(StatusCode::TokenNotPresent));

    const auto other = knownToken();
    manager_->addTokenRecord(other);
    manager_->makeInvalidTokenHandler()(other);
    EXPECT_EQ(statusOf([&] { manager_->getObjectIds(other); }), status(StatusCode::TokenNotPresent));
    EXPECT_EQ(manager_->getProviderTypes(), kBoth);
}

// With the PIN record removed, the reload throws std::out_of_range, and the ids from the first
// load remain the ones listed.
TEST_F(CacheTest, FailedReloadKeepsThePreviousObjects) {
    const auto tid = knownToken();
    pkcs11_->put(tid, kAlone, "cert:a:k1");
    manager_->addTokenRecord(tid);
    const auto ids = manager_->getObjectIds(tid);
    pkcs11_->put(tid, kAlone, "bad-but-not-parsed");
    store_->removePinRecord(tid);
    EXPECT_THROW(manager_->reloadObjects(tid), std::out_of_range);
    EXPECT_EQ(manager_->getObjectIds(tid), ids);
}

// cert:a:k1 is held by both providers, while spki:k2 is held only by CryptoPro CSP. Both objects
// are asked about twice, yet each provider is asked once: the PKCS#11 fake can only have answered
// for cert:a:k1, so CryptoPro CSP answered for the key pair, and repeat questions are served from
// the cache.
TEST_F(CacheTest, KeyInformationIsAskedOnceFromThePreferredProvider) {
    const auto tid = knownToken();
    pkcs11_->put(tid, kWithKey, "cert:a:k1");
    cryptoPro_->put(tid, kWithKey, "cert:a:k1");
    cryptoPro_->put(tid, kKeyPair, "spki:k2");
    manager_->addTokenRecord(tid);
    const auto ids = manager_->getObjectIds(tid);
    ASSERT_EQ(ids.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        manager_->getObjectInfoEx(ids[0]);
        manager_->getObjectInfoEx(ids[1]);
    }
    const auto asked = [](const FakeProvider& provider) {
        const auto calls = provider.calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call.starts_with("getObjectInfoEx"); });
    };
    EXPECT_EQ(asked(*pkcs11_), 1);
    EXPECT_EQ(asked(*cryptoPro_), 1);
    EXPECT_EQ(statusOf([&] { manager_->getObjectInfoEx(ids.back() + 1000); }), status(StatusCode::ObjectNotFound));
}

// ids[1], cert:b:k2, is held only by the read-only CryptoPro CSP fake, so its deletion is refused.
// ids[0] is held by both and is deleted through the PKCS#11 fake; the other object keeps its id
// without a reload, and deleting ids[0] again finds nothing.
TEST_F(CacheTest, DeletionGoesToAProviderThatCanWrite) {
    const auto tid = knownToken();
    pkcs11_->put(tid, kWithKey, "cert:a:k1");
    cryptoPro_->put(tid, kWithKey, "cert:a:k1");
    cryptoPro_->put(tid, kWithKey, "cert:b:k2");
    manager_->addTokenRecord(tid);
    const auto ids = manager_->getObjectIds(tid);
    ASSERT_EQ(ids.size(), 2u);

    EXPECT_EQ(statusOf([&] { manager_->deleteObject(ids[1]); }), status(StatusCode::CryptoProOperationProhibited));
    EXPECT_EQ(manager_->getObjectIds(tid), ids);

    manager_->deleteObject(ids[0]);
    EXPECT_EQ(pkcs11_->calls().back(), "deleteObject cert:a:k1");
    EXPECT_EQ(manager_->getObjectIds(tid), std::vector{ids[1]});
    EXPECT_EQ(statusOf([&] { manager_->deleteObject(ids[0]); }), status(StatusCode::ObjectNotFound));
}

// Import data with a certificate body, a key body, and empty RSA key data.
Backend::ImportData keyPairData(const std::string& certificate, const std::string& key) {
    return {bytes(certificate), bytes(key), Backend::RsaKeyData{}};
}

// The old certificate with key and a lone certificate both carry k1, and the CA certificate
// carries k0. Without the flag the import is refused. Provider type 2 is refused with its own
// status, and type 7 throws logic_error. None of these reach the PKCS#11 fake beyond its first
// getObjects.
TEST_F(CacheTest, KeyPairOverAnExistingKeyIsWrittenBeforeTheOldOneGoes) {
    const auto tid = knownToken();
    pkcs11_->put(tid, kWithKey, "cert:old:k1");
    pkcs11_->put(tid, kAlone, "cert:other:k1");
    pkcs11_->put(tid, kAlone, "cert:ca:k0");
    manager_->addTokenRecord(tid);
    const auto before = manager_->getObjectIds(tid);

    EXPECT_EQ(statusOf([&] { manager_->importKeyPairDefault(keyPairData("cert:new:k1", "k1"), tid, false); }),
              status(StatusCode::MatchingObjectExist));
    // The maker's own CSP has no provider: refused before anything changes.
    EXPECT_EQ(statusOf([&] { manager_->importKeyPair(keyPairData("cert:new:k1", "k1"), tid, 2, true); }),
              status(StatusCode::MarvoCspOperationProhibited));
    EXPECT_THROW(manager_->importKeyPair(keyPairData("cert:new:k1", "k1"), tid, 7, true), std::logic_error);
    EXPECT_EQ(manager_->getObjectIds(tid), before);
    EXPECT_EQ(pkcs11_->calls(), std::vector<std::string>{"getObjects"});

    // A write that fails removes nothing.
    pkcs11_->failWrites = true;
    EXPECT_THROW(manager_->importKeyPairDefault(keyPairData("cert:new:k1", "k1"), tid, true), std::runtime_error);
    EXPECT_EQ(manager_->getObjectIds(tid), before);
    pkcs11_->failWrites = false;

    // The new key pair is written first, then both k1 objects are deleted, then the token is
    // listed again. The listing keeps the CA certificate, and the new ids exceed the old ones.
    manager_->importKeyPairDefault(keyPairData("cert:new:k1", "k1"), tid, true);
    const auto calls = pkcs11_->calls();
    EXPECT_EQ(std::vector(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"importKeyPair cert:new:k1", "deleteObject cert:old:k1",
                                        "deleteObject cert:other:k1", "getObjects"}));
    EXPECT_EQ(listing(tid), (Listing{{"cert:new:k1", kPkcs11}, {"cert:ca:k0", kPkcs11}}));
    EXPECT_GT(manager_->getObjectIds(tid).front(), before.back());
}

// The PKCS#11 fake holds key pair k1 and the CA certificate; CryptoPro CSP holds key pair k5.
// After the initial getObjects, the k1 certificate is written onto spki:k1. The k5 certificate is
// refused, because no writer holds that key pair.
TEST_F(CacheTest, CertificateGoesToItsKeyPairOrStandsAlone) {
    const auto tid = knownToken();
    pkcs11_->put(tid, kKeyPair, "spki:k1");
    pkcs11_->put(tid, kAlone, "cert:ca:k0");
    cryptoPro_->put(tid, kKeyPair, "spki:k5");
    manager_->addTokenRecord(tid);

    manager_->importCertificate({bytes("cert:user:k1"), bytes("k1"), std::monostate{}}, tid, false);
    EXPECT_EQ(pkcs11_->calls().at(1), "writeCertificate cert:user:k1 to spki:k1");

    // A key pair only CryptoPro CSP holds cannot take a certificate.
    EXPECT_EQ(statusOf([&] {
                  manager_->importCertificate({bytes("cert:cp:k5"), bytes("k5"), std::monostate{}}, tid, true);
              }),
              status(StatusCode::CryptoProOperationProhibited));

    // The same certificate alone: asked first, then written before the old copy goes.
    const Backend::ImportData ca{bytes("cert:ca:k0"), bytes("k0"), std::monostate{}};
    // Without the flag, the existing CA copy blocks the import. With the flag, the new copy is
    // imported before the old one is deleted, and a getObjects follows. The listing ends with the
    // user certificate, the CA certificate, and spki:k5.
    EXPECT_EQ(statusOf([&] { manager_->importCertificate(ca, tid, false); }), status(StatusCode::MatchingObjectExist));
    manager_->importCertificate(ca, tid, true);
    const auto calls = pkcs11_->calls();
    EXPECT_EQ(std::vector(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"importCertificate cert:ca:k0", "deleteObject cert:ca:k0", "getObjects"}));
    EXPECT_EQ(listing(tid),
              (Listing{{"cert:user:k1", kPkcs11}, {"cert:ca:k0", kPkcs11}, {"spki:k5", kCryptoPro}}));
}

}  // namespace
}  // namespace cache_test

// The CryptoAPI wrapper over the stand-in library, loaded by bare name
// through LD_LIBRARY_PATH as the program loads the CSP's library.
#include "capi_stand_in.h"

#include "backend/source/providers/implementations/capi_wrapper.h"

#include "../log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace cryptopro_test;
using namespace Backend::capi;
using Backend::CryptProv;
using Backend::CryptUserKey;
namespace CapiWrapper = Backend::CapiWrapper;

// A context with no container that shows no UI, used for enumeration.
constexpr DWORD kVerify = CRYPT_VERIFYCONTEXT | CRYPT_SILENT;

// Returns a copy of base with the keys of extra added, replacing any of the same name.
json with(json base, const json& extra) {
    base.update(extra);
    return base;
}

// uniqueName is stored only when non-empty, so a container without one can show what enumeration
// by unique name gives in that case.
json container(const std::string& name, json keys, const std::string& uniqueName = "") {
    json entry = {{"name", name}, {"keys", std::move(keys)}};
    if (!uniqueName.empty()) entry["uniqueName"] = uniqueName;
    return entry;
}

// Each test gets a fresh library configuration from the capi member. verifyContext opens no
// container, and open acquires the named container silently.
class CapiWrapperTest : public ::testing::Test {
protected:
    std::unique_ptr<CryptProv> verifyContext() {
        return std::make_unique<CryptProv>(capi.library(), kGost2012ProviderType, kGost2012ProviderName, kVerify, "");
    }
    std::unique_ptr<CryptProv> open(const std::string& name) {
        return std::make_unique<CryptProv>(capi.library(), kGost2012ProviderType, kGost2012ProviderName,
                                           CRYPT_SILENT, name);
    }

    CapiStandIn capi;
};

// Load and lookup errors pass through unchanged. libm loads, but it lacks the CryptoAPI entry
// points, so the failure shows only when CryptProv looks them up.
TEST_F(CapiWrapperTest, LoadingFailuresLeaveAsTheLoadersErrors) {
    EXPECT_TRUE(errorOf([] { CapiWrapper::loadLibrary("libzv-no-such-library.so"); })
                    ->starts_with("boost::dll::shared_library::load() failed"));
    // A library without the CryptoAPI entry points.
    const auto other = CapiWrapper::loadLibrary("libm.so.6");
    EXPECT_TRUE(errorOf([&] { CryptProv(other, kGost2012ProviderType, "", kVerify, ""); })
                    ->starts_with("boost::dll::shared_library::get() failed"));
}

// An empty string to CryptProv and nullptr to makeCryptProv must both reach the library as null
// names. Both contexts are closed by the end of their scopes, so no handles remain.
TEST_F(CapiWrapperTest, EmptyNamesArePassedAsNull) {
    { CryptProv context(capi.library(), kGost2012ProviderType, "", kVerify, ""); }
    { auto context = Backend::makeCryptProv(capi.library(), nullptr, nullptr, kGost2012ProviderType, kVerify); }
    EXPECT_EQ(capi.journalLines("acquire"),
              std::vector<std::string>(2, "acquire container=<null> provider=<null> type=80 flags=4026531904"));
    EXPECT_EQ(capi.openHandles(), 0);
}

// The thrown text names only the call; the error code goes to the log instead. A failed
// acquisition leaves no handle open.
TEST_F(CapiWrapperTest, FailedAcquisitionThrowsWithoutCodeAndLogsIt) {
    LogCapture log;
    const auto text = errorOf([&] { open("no such container"); });
    EXPECT_EQ(text, "CryptAcquireContext");
    EXPECT_TRUE(log.contains("CryptAcquireContextA failed with " + std::to_string(NTE_BAD_KEYSET)));
    EXPECT_EQ(capi.openHandles(), 0);
}

// The size query alone shows the list is empty, so no per-name calls follow.
TEST_F(CapiWrapperTest, EnumerationWithoutContainersStopsAfterTheSizeQuery) {
    EXPECT_TRUE(verifyContext()->enumContainers(0).empty());
    EXPECT_EQ(capi.journalLines("enum"), std::vector<std::string>{"enum flags=1 buffer=null"});
}

// The second container has no uniqueName, so under CRYPT_UNIQUE it is listed by its plain name.
TEST_F(CapiWrapperTest, EnumerationGivesEveryNameInOrder) {
    capi.configure({{"containers",
                     {container("first", json::array(), "SCARD\\a\\1"), container("a much longer second name", json::array()),
                      container("third", json::array(), "SCARD\\c\\3")}}});
    const auto context = verifyContext();
    EXPECT_EQ(context->enumContainers(0), (std::vector<std::string>{"first", "a much longer second name", "third"}));
    EXPECT_EQ(context->enumContainers(CRYPT_UNIQUE),
              (std::vector<std::string>{"SCARD\\a\\1", "a much longer second name", "SCARD\\c\\3"}));
    // One size query, then one call per name and the one that ends the list,
    // the first with CRYPT_FIRST and every later one with CRYPT_NEXT.
    EXPECT_EQ(capi.journalLines("enum").size(), 2 * 5u);
    // Index 5 starts the second enumeration, since the first took five entries: a size query,
    // three names and the end.
    EXPECT_EQ(capi.journalLines("enum")[5], "enum flags=9 buffer=null");
    // The buffer of 26 bytes fits the longest name, "a much longer second name", which has 25
    // characters, plus its terminator.
    EXPECT_EQ(capi.journalLines("enum")[6], "enum flags=9 buffer=26");
    EXPECT_EQ(capi.journalLines("enum")[7], "enum flags=10 buffer=26");
}

// Four threads share one context and enumerate 50 times each. Every result must be the full
// ordered list, which holds only if one enumeration's calls never interleave with another's on the
// same handle.
TEST_F(CapiWrapperTest, OneContextEnumeratesFromSeveralThreadsOneAtATime) {
    capi.configure({{"containers", {container("a", {}), container("b", {}), container("c", {})}}});
    const auto context = verifyContext();
    const std::vector<std::string> expected = {"a", "b", "c"};
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (context->enumContainers(0) != expected) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(CapiWrapperTest, ParametersAreReadAndTheirFailuresCarryTheCode) {
    capi.configure({{"containers", {container("named", json::array(), "SCARD\\unique\\name")}}});
    const auto context = open("named");
    // getParam returns the raw bytes, including the name's terminating zero.
    EXPECT_EQ(context->getParam(PP_CONTAINER, 0), (Bytes{'n', 'a', 'm', 'e', 'd', 0}));
    EXPECT_EQ(context->getUniqueContainerName(), "SCARD\\unique\\name");
    // A failed getParam throws text that is only the decimal error code.
    EXPECT_EQ(errorOf([&] { context->getParam(12345, 0); }), std::to_string(NTE_BAD_TYPE));
}

// Both failures come from CryptSetProvParam, but an unknown parameter must throw
// BadArgumentsException and a wrong PIN must not. The catch order makes a wrong PIN reported as
// BadArgumentsException fail the test.
TEST_F(CapiWrapperTest, AnUnknownParameterIsTellableFromOtherSetFailures) {
    capi.configure({{"containers", {{{"name", "locked"}, {"pin", "1234"}}}}});
    const auto context = open("locked");
    // PINs are passed as zero-terminated bytes.
    const Bytes pin = {'9', '9', 0};
    try {
        context->setParam(12345, pin.data());
        FAIL() << "an unknown parameter was accepted";
    } catch (const CapiWrapper::BadArgumentsException& e) {
        EXPECT_STREQ(e.what(), "CryptSetProvParam2148073482");
    }
    try {
        context->setParam(PP_KEYEXCHANGE_PIN, pin.data());
        FAIL() << "a wrong PIN was accepted";
    } catch (const CapiWrapper::BadArgumentsException&) {
        FAIL() << "a wrong PIN was reported as an unknown parameter";
    } catch (const CapiWrapper::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "CryptSetProvParam" + std::to_string(SCARD_W_WRONG_CHV));
    }
    const Bytes right = {'1', '2', '3', '4', 0};
    EXPECT_NO_THROW(context->setParam(PP_KEYEXCHANGE_PIN, right.data()));
}

// The "both" container lists the signature key first, yet the exchange key is chosen, so
// configuration order does not decide. A container with no keys gives a key with spec 0.
TEST_F(CapiWrapperTest, UserKeyIsTheExchangeKeyElseTheSignatureKeyElseEmpty) {
    const json bare = {{"publicKey", "gost2012-256-bare.pub.der"}};
    capi.configure({{"containers",
                     {container("both", {with(bare, {{"spec", 2}}), with(bare, {{"spec", 1}})}),
                      container("signature", {with(bare, {{"spec", 2}})}), container("empty", json::array())}}});
    EXPECT_EQ(open("both")->getCryptUserKey().getKeySpec(), AT_KEYEXCHANGE);
    EXPECT_EQ(open("signature")->getCryptUserKey().getKeySpec(), AT_SIGNATURE);

    CryptUserKey empty = open("empty")->getCryptUserKey();
    EXPECT_EQ(empty.getKeySpec(), 0u);
    // Operations on the empty key fail in the CSP.
    EXPECT_EQ(errorOf([&] { empty.cryptGetKeyParam(KP_PERMISSIONS, 0); }),
              "Error! cryptGetKeyParam: " + std::to_string(NTE_BAD_KEY));
    // The contexts from open() are temporaries released at the end of each statement, and the keys
    // are released too, so nothing stays open.
    EXPECT_EQ(capi.openHandles(), 0);
}

TEST_F(CapiWrapperTest, KeyParametersCertificateAndExport) {
    capi.configure({{"containers",
                     {container("with certificate", {{{"certificate", "gost2012-256.cert.der"},
                                                      {"publicKey", "gost2012-256.pub.der"},
                                                      {"permissions", 0x3f}}}),
                      container("broken export", {{{"publicKey", "gost2012-256.pub.der"}, {"exportError", 0x80090020}}}),
                      container("bare", {{{"publicKey", "gost2012-256-bare.pub.der"}}})}}});
    {
        CryptUserKey key = open("with certificate")->getCryptUserKey();
        EXPECT_EQ(key.cryptGetKeyParam(KP_CERTIFICATE, 0), fileBytes(fixture("gost2012-256.cert.der")));
        // The permissions come back as a four-byte little-endian value.
        EXPECT_EQ(key.cryptGetKeyParam(KP_PERMISSIONS, 0), (Bytes{0x3f, 0, 0, 0}));
        const Bytes blob = key.cryptExportKey(PUBLICKEYBLOB, 0);
        EXPECT_EQ(blob.size(), 16 + 21 + 64u);
        // The error text is the prefix followed directly by the decimal code.
        EXPECT_EQ(errorOf([&] { key.cryptExportKey(99, 0); }), "cryptExportKey failed" + std::to_string(NTE_BAD_TYPE));

        const DWORD permissions = 0x4;
        // The new permissions are passed as a pointer to a DWORD's bytes and read back in the same
        // layout.
        key.cryptSetKeyParam(KP_PERMISSIONS, reinterpret_cast<const BYTE*>(&permissions), 0);
        EXPECT_EQ(key.cryptGetKeyParam(KP_PERMISSIONS, 0), (Bytes{4, 0, 0, 0}));
        EXPECT_EQ(errorOf([&] { key.cryptSetKeyParam(12345, reinterpret_cast<const BYTE*>(&permissions), 0); }),
                  std::to_string(NTE_BAD_TYPE));
    }
    {
        // No certificate stored with the key: an empty result, not a failure.
        CryptUserKey key = open("bare")->getCryptUserKey();
        EXPECT_TRUE(key.cryptGetKeyParam(KP_CERTIFICATE, 0).empty());
    }
    CryptUserKey broken = open("broken export")->getCryptUserKey();
    // The configured exportError 0x80090020 comes back in decimal.
    EXPECT_EQ(errorOf([&] { broken.cryptExportKey(PUBLICKEYBLOB, 0); }), "cryptExportKey failed2148073504");
}

// Importing a blob exported from the same container gives a key with no spec that exports the
// identical blob. Bytes that are no key blob throw with the library's code.
TEST_F(CapiWrapperTest, ImportedKeyHasNoSpecAndExportsItsBlob) {
    capi.configure({{"containers", {container("c", {{{"publicKey", "gost2012-512.pub.der"}}})}}});
    const auto context = open("c");
    const Bytes blob = context->getCryptUserKey().cryptExportKey(PUBLICKEYBLOB, 0);
    CryptUserKey imported = context->cryptImportKey(blob);
    EXPECT_EQ(imported.getKeySpec(), 0u);
    EXPECT_EQ(imported.cryptExportKey(PUBLICKEYBLOB, 0), blob);
    EXPECT_EQ(capi.journalLines("import"), std::vector<std::string>{"import length=" + std::to_string(blob.size()) + " flags=1"});
    EXPECT_EQ(errorOf([&] { context->cryptImportKey(Bytes{1, 2, 3}); }),
              "Error! m_cryptImportKey: " + std::to_string(NTE_BAD_DATA));
}

// The key stays usable after its context is destroyed, and each of the two handles is released
// only by its own owner. After both owners are gone, none remain.
TEST_F(CapiWrapperTest, ContextsAndKeysKeepTheLibraryAndReleaseTheirHandles) {
    capi.configure({{"containers", {container("c", {{{"publicKey", "gost2001.pub.der"}}})}}});
    std::unique_ptr<CryptProv> context;
    std::optional<CryptUserKey> key;
    {
        // The context's own copy of the library handle outlives this one.
        const Backend::CapiLibrary library = CapiWrapper::loadLibrary("libcapi10.so");
        context = std::make_unique<CryptProv>(library, kGost2012ProviderType, kGost2012ProviderName, CRYPT_SILENT, "c");
        key.emplace(context->getCryptUserKey());
    }
    // Two handles stay open: the context and the key.
    EXPECT_EQ(capi.openHandles(), 2);
    context.reset();
    EXPECT_FALSE(key->cryptExportKey(PUBLICKEYBLOB, 0).empty());
    key.reset();
    EXPECT_EQ(capi.openHandles(), 0);
}

}  // namespace

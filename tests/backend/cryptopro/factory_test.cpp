// The provider factory and the object-checker factory as the backend calls
// them. The factory probes packages through stand-in dpkg and rpm scripts
// alone on PATH; whether the CryptoAPI stand-in can be loaded depends on the
// library path each CTest entry gives (see factory_tests.cmake).
#include "capi_stand_in.h"

#include "backend/source/object_checker.h"
#include "backend/source/provider_factory.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

namespace {

using namespace cryptopro_test;

const std::string kAllPackages =
    "cprocsp-rdr-pcsc-64 cprocsp-rdr-zorvana-64 cprocsp-rdr-cpfkc-64 cprocsp-rdr-cryptoki-64";

Backend::ProviderBundle createProviders() {
    // The PKCS#11 provider only keeps the module; it needs none to be made.
    return Backend::createProviders(nullptr, std::make_shared<SerialTable>(std::map<Backend::Types::tid_t, std::uint64_t>{}));
}

void expectOnlyPkcs11(const Backend::ProviderBundle& bundle) {
    ASSERT_NE(bundle.readWriteProvider, nullptr);
    EXPECT_EQ(bundle.readWriteProvider->getProviderType(), Backend::ProviderType::Pkcs11);
    EXPECT_TRUE(bundle.otherReadWriteProviders.empty());
    EXPECT_TRUE(bundle.readProviders.empty());
}

// Run with the CryptoAPI stand-in on the library path.
TEST(FactoryWithCsp, AddsTheCryptoProProviderWhenThePackagesAreInstalled) {
    StubDpkg dpkg(kAllPackages);
    const Backend::ProviderBundle bundle = createProviders();
    ASSERT_NE(bundle.readWriteProvider, nullptr);
    EXPECT_EQ(bundle.readWriteProvider->getProviderType(), Backend::ProviderType::Pkcs11);
    ASSERT_EQ(bundle.readProviders.size(), 1u);
    EXPECT_EQ(bundle.readProviders[0]->getProviderType(), Backend::ProviderType::CryptoPro);
}

TEST(FactoryWithCsp, LeavesItOutWhenAPackageIsMissing) {
    StubDpkg dpkg("cprocsp-rdr-pcsc-64 cprocsp-rdr-zorvana-64 cprocsp-rdr-cpfkc-64");
    expectOnlyPkcs11(createProviders());
}

// Run without it: the packages say yes, the library cannot be loaded.
TEST(FactoryWithoutCsp, StartsWithoutTheProviderWhenItsLibraryIsMissing) {
    StubDpkg dpkg(kAllPackages);
    expectOnlyPkcs11(createProviders());
}

TEST(ObjectCheckerFactory, MakesACheckerForCryptoProOnly) {
    EXPECT_NE(Backend::createObjectChecker(Backend::ProviderType::CryptoPro), nullptr);
    EXPECT_EQ(Backend::createObjectChecker(Backend::ProviderType::Pkcs11), nullptr);
    EXPECT_EQ(Backend::createObjectChecker(Backend::ProviderType::MarvoCsp), nullptr);
}

// The PC/SC context comes first: with the service there and no backend
// running the check fails as not initialised; without the service (a CTest
// entry points the client library at a socket nobody listens on) it fails
// as PcscdNotPresent before anything else.
TEST(ObjectCheck, FailsWithTheWrittenStatus) {
    const bool serviceReachable = ::getenv("PCSCLITE_CSOCK_NAME") == nullptr;
    const auto checker = Backend::createObjectChecker(Backend::ProviderType::CryptoPro);
    EXPECT_EQ(statusOf([&] { checker->check(1); }), serviceReachable ? 14 : 22);
}

}  // namespace

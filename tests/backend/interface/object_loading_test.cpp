// Object loading while tokens come and go: the stand-in's tool removes and
// inserts tokens while other threads list and describe their objects; and
// writes to a token's objects while threads read them without pause.
#include "object_test_support.h"
#include "running_backend.h"

#include "tests/support/generated_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace interface_test {
namespace {

std::optional<Backend::Types::tid_t> presentToken(std::uint64_t serial) {
    for (const auto tid : Backend::getTokenList()) {
        try {
            if (Backend::getTokenInfo(tid).serialNumber == serial) return tid;
        } catch (const Backend::BackendInterfaceException&) {
            // Gone meanwhile, or never taken in.
        }
    }
    return std::nullopt;
}

TEST(ObjectLoading, TokensInsertedAndRemovedWhileTheirObjectsLoad) {
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                for (const auto tid : Backend::getTokenList()) {
                    try {
                        for (const auto oid : Backend::getObjectList(tid)) (void)Backend::getObjectInfo(oid);
                        ++listings;
                    } catch (const Backend::TokenNotPresentException&) {
                    } catch (const Backend::TokenErrorException&) {
                    } catch (const Backend::ObjectNotFoundException&) {
                        // Each a token or object that went while it was read.
                    }
                }
            }
        });
    }
    for (int round = 0; round < 6; ++round) {
        for (const char* name : {"flash-key", "named-key", "touch-key"}) tool({"remove", name});
        for (const char* name : {"flash-key", "named-key", "touch-key"}) tool({"insert", name});
    }
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_GT(listings.load(), 0);

    // Once the module has seen the last insertions, the tokens list their objects.
    for (const auto& [serial, count] : {std::pair{kFlashKey, 2u}, std::pair{kTouchKey, 1u}}) {
        for (;;) {
            const auto tid = presentToken(serial);
            if (!tid) continue;
            try {
                EXPECT_EQ(Backend::getObjectList(*tid).size(), count);
                break;
            } catch (const Backend::TokenNotPresentException&) {
                // Replaced by its next insertion meanwhile.
            }
        }
    }
}

// However many threads read a token's objects, a reload or a delete of that
// token finishes; bounded here by the test's own deadline.
TEST(ObjectLoading, WritesFinishWhileSixThreadsReadTheSameToken) {
    constexpr int kAdded = 100;
    const auto tid = reinsertToken("flash-key", [](nlohmann::json& token) {
        const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
        for (int n = 0; n < kAdded; ++n) {
            const unsigned char id[2] = {0x10, static_cast<unsigned char>(n)};
            token["objects"].push_back({{"attributes",
                                         {{"CKA_CLASS", "CKO_CERTIFICATE"},
                                          {"CKA_CERTIFICATE_TYPE", "CKC_X_509"},
                                          {"CKA_TOKEN", true},
                                          {"CKA_ID", zv_support::hexText(id, 2)},
                                          {"CKA_VALUE", zv_support::selfSignedCertificateHex(key.get(), n + 1)}}}});
        }
        token["totalMemory"] = 1 << 20;
    });
    ASSERT_EQ(Backend::getObjectList(tid).size(), 2u + kAdded);

    std::atomic<bool> done{false};
    std::atomic<long> descriptions{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 6; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                try {
                    for (const auto oid : Backend::getObjectList(tid)) {
                        (void)Backend::getObjectInfo(oid);
                        ++descriptions;
                    }
                } catch (const Backend::ObjectNotFoundException&) {
                    // Reloaded or deleted away meanwhile: read the new list.
                }
            }
        });
    }
    while (descriptions < 6 * kAdded) std::this_thread::yield();

    auto writes = std::async(std::launch::async, [tid] {
        for (int i = 0; i < 3; ++i) Backend::updateToken(tid);
        Backend::login(tid, Backend::UserType::User, kUserPin);
        Backend::deleteObject(Backend::getObjectList(tid).back());
        Backend::logout(tid);
    });
    const bool finished = writes.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    done = true;
    for (auto& reader : readers) reader.join();
    writes.get();
    EXPECT_TRUE(finished) << "the writes waited for the readers";
    EXPECT_EQ(Backend::getObjectList(tid).size(), 1u + kAdded);
}

}  // namespace
}  // namespace interface_test

// Object loading while tokens come and go: the stand-in's tool removes and
// inserts tokens while other threads list and describe their objects.
#include "running_backend.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace interface_test

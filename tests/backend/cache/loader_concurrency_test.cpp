// Loader threads against token events and shutdown: loads that are held
// inside the provider while tokens come and go and loading stops.
#include "fake_objects.h"

#include "backend/source/provider_manager.h"
#include "backend/source/store.h"

#include "../log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cache_test {
namespace {

class LoaderTest : public testing::Test {
protected:
    LoaderTest() {
        auto provider = std::make_unique<FakeProvider>(Backend::ProviderType::Pkcs11);
        provider_ = provider.get();
        provider_->onGetObjects = [this](Backend::Types::tid_t) { gate_.arrive(); };
        std::vector<std::unique_ptr<Backend::ReadWriteProvider>> none;
        std::vector<std::unique_ptr<Backend::ReadProvider>> readers;
        manager_ = std::make_unique<Backend::ProviderManager>(std::move(provider), std::span(none), std::span(readers),
                                                              store_, store_, std::make_unique<FakeParser>());
    }

    Backend::Types::tid_t token() {
        const Backend::Types::tid_t tid = nextTid_++;
        store_->setSlotId(tid, tid);
        store_->setSerial(tid, tid);
        store_->createPinRecord(tid);
        provider_->put(tid, ObjectType::Certificate, "cert:" + std::to_string(tid) + ":k");
        return tid;
    }

    LogCapture log_;
    std::shared_ptr<Backend::Store> store_ = std::make_shared<Backend::Store>();
    Gate gate_;
    FakeProvider* provider_ = nullptr;
    std::unique_ptr<Backend::ProviderManager> manager_;
    Backend::Types::tid_t nextTid_ = 0;
};

TEST_F(LoaderTest, TokensComeAndGoWhileTheirObjectsLoad) {
    const auto kept = token();
    const auto removed = token();
    manager_->addTokenRecord(kept);
    manager_->addTokenRecord(removed);
    // Both loads are inside the provider at once.
    gate_.waitForArrivals(2);

    // A removal does not wait for the load; the token is gone at once.
    manager_->removeTokenRecord(removed);
    EXPECT_THROW(manager_->getObjectIds(removed), Backend::BackendException);

    std::vector<Backend::Types::oid_t> seen;
    std::thread reader([&] { seen = manager_->getObjectIds(kept); });
    gate_.open();
    reader.join();
    // A query waits for the load and sees it whole.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(manager_->getTokenIdByObject(seen.at(0)), kept);
}

TEST_F(LoaderTest, StopLoadingWaitsForRunningLoadsAndLaterLoadersLoadNothing) {
    const auto first = token();
    const auto second = token();
    manager_->addTokenRecord(first);
    manager_->addTokenRecord(second);
    gate_.waitForArrivals(2);

    std::atomic<bool> stoppedBeforeRelease{false};
    std::thread stopper([&] {
        manager_->stopLoading();
        stoppedBeforeRelease = !gate_.isOpen();
    });
    gate_.open();
    stopper.join();
    EXPECT_FALSE(stoppedBeforeRelease);
    EXPECT_EQ(manager_->getObjectIds(first).size(), 1u);
    EXPECT_EQ(manager_->getObjectIds(second).size(), 1u);

    // A token inserted during shutdown: its loader finds loading off.
    const auto late = token();
    manager_->addTokenRecord(late);
    EXPECT_TRUE(manager_->getObjectIds(late).empty());
    EXPECT_EQ(provider_->calls().size(), 2u);
}

// A reload held inside the provider keeps no reader waiting: readers see the
// previous list until the new one is there.
TEST_F(LoaderTest, ReadersSeeTheOldListWhileAReloadRuns) {
    gate_.open();
    const auto tid = token();
    manager_->addTokenRecord(tid);
    const auto before = manager_->getObjectIds(tid);
    ASSERT_EQ(before.size(), 1u);

    Gate reloadGate;
    provider_->onGetObjects = [&](Backend::Types::tid_t) { reloadGate.arrive(); };
    std::thread reload([&] { manager_->reloadObjects(tid); });
    reloadGate.waitForArrivals(1);
    EXPECT_EQ(manager_->getObjectIds(tid), before);
    EXPECT_EQ(manager_->getObjectInfo(before[0]).json, "cert:" + std::to_string(tid) + ":k");
    EXPECT_EQ(manager_->getTokenIdByObject(before[0]), tid);
    reloadGate.open();
    reload.join();
    const auto after = manager_->getObjectIds(tid);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after[0], before[0]);
}

// The manager goes while loaders that started after the stop may still run.
TEST_F(LoaderTest, ManagerCanGoRightAfterLoadersStartedLate) {
    gate_.open();
    manager_->stopLoading();
    for (int i = 0; i < 20; ++i) manager_->addTokenRecord(token());
    manager_.reset();
}

// Many tokens added, re-added and removed while readers ask for their
// objects; every answer is a whole load or TokenNotPresent.
TEST_F(LoaderTest, EventsAndQueriesFromManyThreads) {
    gate_.open();
    std::vector<Backend::Types::tid_t> tids;
    for (int i = 0; i < 8; ++i) tids.push_back(token());
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                for (const auto tid : tids) {
                    try {
                        const auto ids = manager_->getObjectIds(tid);
                        EXPECT_LE(ids.size(), 1u);
                        for (const auto oid : ids) (void)manager_->getObjectInfo(oid);
                    } catch (const Backend::BackendException&) {
                        // The token is gone or its object was reloaded away.
                    }
                }
            }
        });
    }
    for (int round = 0; round < 30; ++round) {
        for (const auto tid : tids) {
            if ((round + tid) % 3 == 0)
                manager_->removeTokenRecord(tid);
            else
                manager_->addTokenRecord(tid);
        }
    }
    done = true;
    for (auto& reader : readers) reader.join();
    manager_->stopLoading();
}

}  // namespace
}  // namespace cache_test

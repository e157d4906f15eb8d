#include "softtoken_backend.h"

#include "backend/source/exceptions.h"
#include "tests/support/bounded_wait.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

using Backend::StatusCode;
using Backend::Types::TokenEvent;
using Backend::Types::tid_t;
using Type = TokenEvent::Type;

namespace {

// A marker pushed straight into the queue: what is read before it was queued before it.
const TokenEvent kMarker{~tid_t{0}, Type::InfoUpdated};

// A token-event handler that notes the slot of every token id as it is added
// (the Store knows it then, under the dispatcher's mutex).
class SlotRecorder {
public:
    Backend::Dispatcher::TokenEventHandler handler(const std::shared_ptr<Backend::Store>& store) {
        return [this, store](TokenEvent event) {
            if (event.type == Type::Added) {
                std::lock_guard lock(mutex_);
                slots_[event.tid] = store->getSlotId(event.tid);
            }
            return true;
        };
    }
    CK_SLOT_ID slotOf(tid_t tid) const {
        std::lock_guard lock(mutex_);
        return slots_.at(tid);
    }

private:
    mutable std::mutex mutex_;
    std::map<tid_t, CK_SLOT_ID> slots_;
};

}  // namespace

using BackendTokenMonitor = SoftTokenBackend;

TEST_F(BackendTokenMonitor, TokensPresentAtStartAreAnnouncedOnceAndNotQueued) {
    tool({"remove", "bt-key"});
    std::vector<TokenEvent> seen;
    build({[&](TokenEvent event) {
        seen.push_back(event);
        return true;
    }});
    monitor_->Start();

    ASSERT_EQ(seen.size(), kDemoTokens.size() - 1);
    std::vector<tid_t> ids;
    std::set<CK_SLOT_ID> slots;
    for (const TokenEvent& event : seen) {
        EXPECT_EQ(event.type, Type::Added);
        ids.push_back(event.tid);
        slots.insert(store_->getSlotId(event.tid));
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.back() - ids.front(), ids.size() - 1) << "ids are handed out one after another";
    EXPECT_EQ(slots.size(), ids.size());
    EXPECT_EQ(store_->getTokenIds(), ids);

    // The scan's events were dropped; a token arriving now is the only news.
    tool({"insert", "bt-key"});
    const TokenEvent inserted = nextEvent();
    EXPECT_EQ(inserted.type, Type::Added);
    EXPECT_GT(inserted.tid, ids.back());
    monitor_->getEventHandler()(kMarker);
    EXPECT_EQ(nextEvent(), kMarker) << "a token already announced was announced again";
    EXPECT_EQ(seen.size(), kDemoTokens.size());
}

TEST_F(BackendTokenMonitor, ToolInsertionsAndRemovalsAreQueuedInOrderWithIdsNeverReused) {
    SlotRecorder recorder;
    build({recorder.handler(store_)});
    monitor_->Start();
    const std::vector<tid_t> initial = store_->getTokenIds();
    tid_t highest = initial.back();

    tool({"remove", "flash-key"});
    const TokenEvent firstRemoval = nextEvent();
    EXPECT_EQ(firstRemoval.type, Type::Removed);
    ASSERT_TRUE(std::count(initial.begin(), initial.end(), firstRemoval.tid));
    const CK_SLOT_ID flashSlot = recorder.slotOf(firstRemoval.tid);

    // Each insertion of the same token in the same slot is a new token.
    for (int round = 0; round < 3; ++round) {
        tool({"insert", "flash-key"});
        const TokenEvent added = nextEvent();
        EXPECT_EQ(added.type, Type::Added);
        EXPECT_GT(added.tid, highest);
        EXPECT_EQ(recorder.slotOf(added.tid), flashSlot);
        highest = added.tid;
        tool({"remove", "flash-key"});
        EXPECT_EQ(nextEvent(), (TokenEvent{added.tid, Type::Removed}));
        EXPECT_THROW(store_->getSlotId(added.tid), Backend::BackendException);
    }
    const std::vector<tid_t> remaining = store_->getTokenIds();
    EXPECT_EQ(remaining.size(), initial.size() - 1);
    EXPECT_FALSE(std::count(remaining.begin(), remaining.end(), firstRemoval.tid));
}

// While one slot event is being handled, a token leaves and comes back; the
// wrapper has already made a new token object when the next event is
// handled. The old id must not pass to the new token.
TEST_F(BackendTokenMonitor, ATokenReplacedBetweenTwoLooksIsRemovedThenAddedUnderANewId) {
    SlotRecorder recorder;
    std::atomic<bool> holdNext{false};
    std::promise<void> held;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    build({recorder.handler(store_), [&](TokenEvent) {
               if (holdNext.exchange(false)) {
                   held.set_value();
                   released.wait();  // keeps the slot-set lock
               }
               return true;
           }});
    monitor_->Start();
    const auto flashSlot = module_->getSlot(slotNamed("flash-key"));
    const auto oldToken = flashSlot->getToken();
    tid_t oldTid = 0;
    for (const tid_t tid : store_->getTokenIds()) {
        if (store_->getSlotId(tid) == flashSlot->getId()) oldTid = tid;
    }

    holdNext = true;
    tool({"remove", "bt-key"});
    // The held handler is let go however this ends, or the fixture's shutdown would hang.
    const auto replaceWhileHeld = [&]() -> std::string {
        if (!zv_support::readyInTime(held.get_future())) return "the removal's event was never handled";
        tool({"remove", "flash-key"});
        if (!zv_support::waitUntil([&] { return !flashSlot->getToken(); })) return "the removal was never seen";
        tool({"insert", "flash-key"});
        if (!zv_support::waitUntil([&] { return flashSlot->getToken() != nullptr; }))
            return "the insertion was never seen";
        if (flashSlot->getToken() == oldToken) return "the slot kept the old token object";
        return {};
    };
    const std::string failure = replaceWhileHeld();
    release.set_value();
    ASSERT_EQ(failure, "");

    EXPECT_EQ(nextEvent().type, Type::Removed);  // bt-key, the held event
    EXPECT_EQ(nextEvent(), (TokenEvent{oldTid, Type::Removed}));
    const TokenEvent added = nextEvent();
    EXPECT_EQ(added.type, Type::Added);
    EXPECT_GT(added.tid, oldTid);
    EXPECT_EQ(recorder.slotOf(added.tid), flashSlot->getId());
    // The second thread for the same change finds the set in step.
    monitor_->getEventHandler()(kMarker);
    EXPECT_EQ(nextEvent(), kMarker);
}

TEST_F(BackendTokenMonitor, StopAfterFinalizeWakesTheReaderAndEveryLaterWait) {
    build();
    monitor_->Start();
    auto reader = std::async(std::launch::async, [this] {
        TokenEvent event;
        return monitor_->WaitForTokenEvents(event);
    });
    module_->finalize();
    monitor_->Stop();
    EXPECT_EQ(reader.get(), StatusCode::TokenManagerInterruptMonitoring);

    monitor_->getEventHandler()(kMarker);
    TokenEvent event;
    EXPECT_EQ(monitor_->WaitForTokenEvents(event), StatusCode::TokenManagerInterruptMonitoring)
        << "a queued event was delivered after the stop";
    EXPECT_TRUE(log_.contains("Interrupted"));
    // The fixture then waits for the detached monitoring thread to return.
}

TEST_F(BackendTokenMonitor, StopWithoutStartOnlyReportsTheStop) {
    build();
    monitor_->Stop();
    TokenEvent event;
    EXPECT_EQ(monitor_->WaitForTokenEvents(event), StatusCode::TokenManagerInterruptMonitoring);
}

TEST_F(BackendTokenMonitor, AHandlerThatFailsMarksTheTokenInvalid) {
    std::atomic<bool> refuse{false};
    std::vector<unsigned long> invalidated;
    tool({"remove", "bt-key"});
    build({[&](TokenEvent event) { return !(refuse && event.type == Type::Added); }},
          {[&](unsigned long tid) { invalidated.push_back(tid); }});
    monitor_->Start();
    refuse = true;

    tool({"insert", "bt-key"});
    const TokenEvent added = nextEvent();
    EXPECT_EQ(added.type, Type::Added) << "the queue still receives the event";
    // The queue runs before the token is marked invalid; once a later event
    // is through, that dispatch has finished.
    tool({"remove", "named-key"});
    EXPECT_EQ(nextEvent().type, Type::Removed);

    EXPECT_FALSE(store_->isValid(added.tid));
    EXPECT_EQ(invalidated, std::vector<unsigned long>{added.tid});
    for (tid_t other : store_->getTokenIds()) {
        if (other != added.tid) {
            EXPECT_TRUE(store_->isValid(other));
        }
    }
}

TEST_F(BackendTokenMonitor, AThrowingHandlerIsLoggedAndMonitoringGoesOn) {
    std::atomic<bool> throwOnce{false};
    std::promise<void> thrown;
    build({[&](TokenEvent) -> bool {
        if (!throwOnce.exchange(false)) return true;
        thrown.set_value();
        throw std::runtime_error("handler failed");
    }});
    monitor_->Start();
    throwOnce = true;
    tool({"remove", "classic-key"});
    ASSERT_TRUE(zv_support::readyInTime(thrown.get_future())) << "the removal's event was never handled";
    tool({"insert", "classic-key"});
    // The failed removal was not queued, but the slot set kept it, so the
    // insertion is reported as a new token.
    const TokenEvent event = nextEvent();
    EXPECT_EQ(event.type, Type::Added);
    EXPECT_TRUE(log_.contains("Token monitoring -- Something Failed"));
}

TEST_F(BackendTokenMonitor, AHandlerFailingDuringTheScanLeavesStart) {
    build({[](TokenEvent) -> bool { throw Backend::BackendException(Backend::StatusCode::TokenError); }});
    EXPECT_THROW(monitor_->Start(), Backend::BackendException);
    // The caller's duty after a failed Start; the fixture finalises first, as the program does.
}

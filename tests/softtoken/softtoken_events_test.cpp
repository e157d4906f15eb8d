// Slot events from the state folder, finalisation ending a wait, and calls
// from several threads at once.
#include "softtoken_fixture.h"

#include "tests/support/bounded_wait.h"

#include <atomic>
#include <thread>

namespace zvst_test {
namespace {

using SofttokenEventTest = SoftTokenTest;

// Waits (blocking) for the next event and returns the slot with its presence.
std::pair<CK_SLOT_ID, bool> nextEvent(CK_FUNCTION_LIST_PTR f) {
    // Flags 0 make this a blocking wait. The slot it reports is then looked up, so the pair tells
    // a removal (false) from an insertion (true). If the wait fails, the slot is still 0 and that
    // slot is queried.
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(f->C_WaitForSlotEvent(0, &slot, nullptr), CKR_OK);
    CK_SLOT_INFO info{};
    EXPECT_EQ(f->C_GetSlotInfo(slot, &info), CKR_OK);
    return {slot, (info.flags & CKF_TOKEN_PRESENT) != 0};
}

// SetUp wrote the demo set and nothing has changed since, so a non-blocking wait is expected to
// report CKR_NO_EVENT rather than list the initial tokens as insertions.
TEST_F(SofttokenEventTest, NoEventWithoutAChange) {
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(f_->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_NO_EVENT);
}

TEST_F(SofttokenEventTest, RemovalAndInsertionAreEvents) {
    const CK_SLOT_ID slot = slotOf("Bluetooth Key");
    const CK_SESSION_HANDLE session = open(slot);
    // The helper must exit with 0 before the event is awaited. Otherwise the blocking wait in
    // nextEvent would have no change to report.
    ASSERT_EQ(tool("remove bt-key"), 0);
    EXPECT_EQ(nextEvent(f_), std::make_pair(slot, false));
    // Sessions on a removed token are gone with it.
    CK_SESSION_INFO info{};
    // The handle opened before the removal now answers CKR_DEVICE_REMOVED, and a new session on
    // the emptied slot gets CKR_TOKEN_NOT_PRESENT.
    EXPECT_EQ(f_->C_GetSessionInfo(session, &info), CKR_DEVICE_REMOVED);
    CK_SESSION_HANDLE refused = 0;
    EXPECT_EQ(f_->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &refused), CKR_TOKEN_NOT_PRESENT);

    ASSERT_EQ(tool("insert bt-key"), 0);
    // After insertion the same slot id comes back, now with the token present. The following
    // non-blocking wait shows that each change was reported once and that no event is left queued.
    EXPECT_EQ(nextEvent(f_), std::make_pair(slot, true));
    CK_SLOT_ID none = 0;
    EXPECT_EQ(f_->C_WaitForSlotEvent(CKF_DONT_BLOCK, &none, nullptr), CKR_NO_EVENT);
}

TEST_F(SofttokenEventTest, ReplacedTokenIsSeenAsRemovalThenInsertion) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    ASSERT_EQ(tool("remove flash-key"), 0);
    // Both helper runs finish before any wait, so the module has to keep the two transitions apart
    // rather than report only the final present state. The removal is expected first.
    ASSERT_EQ(tool("insert flash-key"), 0);
    // Both changes happened between two looks.
    EXPECT_EQ(nextEvent(f_), std::make_pair(slot, false));
    EXPECT_EQ(nextEvent(f_), std::make_pair(slot, true));
}

TEST_F(SofttokenEventTest, NewTokenFileIsANewSlot) {
    const std::string label = "Copied Key";
    // The copy is written as copy.json, a name not yet in the folder, with its own label. It must
    // raise an insertion event for a slot that slotOf then finds by the new label.
    nlohmann::json token = readTokenJson("flash-key");
    token["label"] = label;
    writeTokenJson("copy", token);
    const auto [slot, present] = nextEvent(f_);
    EXPECT_TRUE(present);
    EXPECT_EQ(slotOf(label), slot);
}

TEST_F(SofttokenEventTest, FinalizeEndsAPendingWait) {
    std::atomic<CK_RV> result{CKR_OK};
    std::thread waiter([&] {
        CK_SLOT_ID slot = 0;
        // No token changes during this test, so only C_Finalize can end this wait.
        result = f_->C_WaitForSlotEvent(0, &slot, nullptr);
    });
    // The finalisation must find the waiter asleep in its wait.
    const bool blocked = zv_support::waitUntil([&] { return hooks_.blockedWaiters() == 1; });
    ASSERT_EQ(f_->C_Finalize(nullptr), CKR_OK);
    waiter.join();
    ASSERT_TRUE(blocked) << "the wait never blocked";
    // The woken wait returns CKR_CRYPTOKI_NOT_INITIALIZED, and the hook's count of blocked waiters
    // drops back to 0.
    EXPECT_EQ(result.load(), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(hooks_.blockedWaiters(), 0);
    // The library is initialised again so that TearDown's C_Finalize meets the same state as in
    // the other tests.
    ASSERT_EQ(initialize(), CKR_OK);
}

TEST_F(SofttokenEventTest, ChangesByAnotherProcessAreSeen) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    nlohmann::json token = readTokenJson("flash-key");
    token["label"] = "Changed elsewhere";
    // No event is awaited here. The very next C_GetTokenInfo must already show the label from the
    // renamed file.
    writeTokenJson("flash-key", token);
    CK_TOKEN_INFO info{};
    ASSERT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
    // The new label is 17 characters long; the rest of the fixed 32-byte label field is padding,
    // so only 17 bytes are compared.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.label), 17), "Changed elsewhere");
    CK_SESSION_INFO sessionInfo{};
    EXPECT_EQ(f_->C_GetSessionInfo(session, &sessionInfo), CKR_OK);  // same insertion: the session lives on
}

TEST_F(SofttokenEventTest, ConcurrentCallsFromSeveralThreads) {
    // The six workers share these three slots through t % 3, so each slot gets two threads. None
    // of these slots is the bt-key token that is removed and reinserted below.
    const std::vector<CK_SLOT_ID> slots = {slotOf("Flash Key"), slotOf("Touch Key"), slotOf("<no label>")};
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // One thread waits for events as the program's monitor does.
    std::thread monitor([&] {
        while (!stop) {
            CK_SLOT_ID slot = 0;
            const CK_RV rv = f_->C_WaitForSlotEvent(0, &slot, nullptr);
            // While the monitor is blocked, this is its only exit: C_Finalize at the end wakes it
            // with this code. The stop flag is read only between events.
            if (rv == CKR_CRYPTOKI_NOT_INITIALIZED) return;
            CK_SLOT_INFO info{};
            // A failing wait, or an event for a slot that C_GetSlotInfo rejects, counts as one
            // failure.
            if (rv != CKR_OK || f_->C_GetSlotInfo(slot, &info) != CKR_OK) ++failures;
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop variable keeps changing. Everything else is
        // shared by reference.
        workers.emplace_back([&, t] {
            const CK_SLOT_ID slot = slots[t % slots.size()];
            CK_OBJECT_CLASS dataClass = CKO_DATA;
            CK_BBOOL yes = CK_TRUE;
            for (int i = 0; i < 15; ++i) {
                CK_SESSION_HANDLE session = 0;
                if (f_->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session) != CKR_OK) {
                    ++failures;
                    continue;
                }
                CK_TOKEN_INFO info{};
                v::TokenInfoExtended record{};
                // The record's size field is filled in before the extended call, the same way the
                // fixture's extended helper does it.
                record.at(v::token_info::kSizeField) = v::token_info::kSize;
                CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, yes)};
                CK_OBJECT_HANDLE object = 0, found = 0;
                CK_ULONG count = 0;
                // The || chain stops at the first failing call, so a bad iteration counts one
                // failure and skips the remaining steps. At most 1 handle is requested, so count
                // != 1 means no match at all; the other thread's data objects on the same slot
                // also match this template.
                if (f_->C_GetTokenInfo(slot, &info) != CKR_OK ||
                    entry<v::GetTokenInfoExtendedFn>(v::ExtendedOffset::GetTokenInfoExtended)(slot, &record) != CKR_OK ||
                    f_->C_CreateObject(session, tmpl, 2, &object) != CKR_OK ||
                    f_->C_FindObjectsInit(session, tmpl, 2) != CKR_OK ||
                    f_->C_FindObjects(session, &found, 1, &count) != CKR_OK || count != 1 ||
                    f_->C_FindObjectsFinal(session) != CKR_OK || f_->C_DestroyObject(session, object) != CKR_OK)
                    ++failures;
                // The session is closed in every iteration, including one that failed partway.
                f_->C_CloseSession(session);
            }
        });
    }
    // Meanwhile a token comes and goes.
    for (int i = 0; i < 3; ++i) {
        // Three remove and insert rounds give the monitor six slot events while the workers run.
        ASSERT_EQ(tool("remove bt-key"), 0);
        ASSERT_EQ(tool("insert bt-key"), 0);
    }
    for (std::thread& worker : workers) worker.join();
    // stop is set only after every worker has been joined. The monitor may still be blocked in its
    // wait, and the following C_Finalize releases it.
    stop = true;
    ASSERT_EQ(f_->C_Finalize(nullptr), CKR_OK);
    monitor.join();
    EXPECT_EQ(failures.load(), 0);
    // The library is initialised again for TearDown, as at the end of the finalisation test.
    ASSERT_EQ(initialize(), CKR_OK);
}

}  // namespace
}  // namespace zvst_test

/*
 * Tests Store's per-token-id facts and PIN records. Slot id, serial, reader name and the invalid
 * mark are set and read by id. BackendException code 3 marks an id the store does not list, while
 * the PIN-record calls and a missing reader name throw std::out_of_range. PIN records are handed
 * out as weak pointers whose lifetime is separate from the token's facts.
 */
#include "backend/source/store.h"

#include "backend/source/exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using Backend::Store;
using Backend::UserType;

namespace {

// Returns the code of a BackendException, or 0 when the call returns; other exceptions such as
// std::out_of_range pass through to the test.
int statusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Backend::BackendException& e) {
        return e.code();
    }
    return 0;
}

// Every getter that reports an absent token, on one token id.
void expectAbsent(const Store& store, Backend::Types::tid_t tid) {
    EXPECT_EQ(statusOf([&] { store.getSerial(tid); }), 3);
    EXPECT_EQ(statusOf([&] { store.getReaderName(tid); }), 3);
    EXPECT_EQ(statusOf([&] { store.getSlotId(tid); }), 3);
    EXPECT_EQ(statusOf([&] { store.isValid(tid); }), 3);
}

}  // namespace

TEST(BackendStore, EmptyStoreKnowsNoToken) {
    Store store;
    EXPECT_TRUE(store.getTokenIds().empty());
    expectAbsent(store, 0);
    EXPECT_FALSE(store.hasPinRecord(0));
    EXPECT_THROW(store.getPinRecord(0), std::out_of_range);
    EXPECT_THROW(store.setPin(0, UserType::User, "1234"), std::out_of_range);
    // Marking and removing ids the store does not hold must return without throwing.
    store.markInvalid(0);
    store.removeToken(0);
    store.removePinRecord(0);
    EXPECT_TRUE(store.getTokenIds().empty());
}

TEST(BackendStore, TokensAreListedAscendingUntilRemovedWhileReaderNamesStay) {
    Store store;
    // Inserted as 7, 2, 4 with slot id 100 + tid, yet listed as {2, 4, 7}, and id 7 reads back
    // 107.
    for (Backend::Types::tid_t tid : {7, 2, 4}) store.setSlotId(tid, 100 + tid);
    store.setSerial(4, 0xABCDEF);
    store.setReaderName(4, "Reader A");
    EXPECT_EQ(store.getTokenIds(), (std::vector<Backend::Types::tid_t>{2, 4, 7}));
    EXPECT_EQ(store.getSlotId(7), 107u);
    EXPECT_EQ(store.getSerial(4), 0xABCDEFu);
    EXPECT_EQ(store.getReaderName(4), "Reader A");
    // A serial without a reader name is a different failure from an absent token.
    store.setSerial(2, 1);
    EXPECT_THROW(store.getReaderName(2), std::out_of_range);

    // removeToken drops the id from the list and from every getter but keeps its reader name,
    // which reappears once a serial lists the id again.
    store.removeToken(4);
    EXPECT_EQ(store.getTokenIds(), (std::vector<Backend::Types::tid_t>{2, 7}));
    expectAbsent(store, 4);
    // Setting the serial again shows the kept reader name.
    store.setSerial(4, 5);
    EXPECT_EQ(store.getReaderName(4), "Reader A");
}

TEST(BackendStore, InvalidMarksNeedASlotIdAndKeepTheTokenListed) {
    Store store;
    store.setSlotId(1, 10);
    store.setSerial(2, 20);  // listed, but no slot id
    store.markInvalid(1);
    store.markInvalid(1);
    // Id 2 has no slot id, so marking it has no effect and it is valid once given one; the
    // repeated mark on id 1 is harmless.
    store.markInvalid(2);
    EXPECT_FALSE(store.isValid(1));
    EXPECT_EQ(store.getTokenIds(), (std::vector<Backend::Types::tid_t>{1, 2}));
    store.setSlotId(2, 11);
    EXPECT_TRUE(store.isValid(2));

    store.removeToken(1);
    store.setSlotId(1, 10);
    EXPECT_TRUE(store.isValid(1)) << "removeToken forgets the invalid mark";
}

TEST(BackendStore, PinRecordsAreReplacedAndRemovedIndependentlyOfTokenFacts) {
    Store store;
    store.setSlotId(3, 1);
    // createPinRecord hands out a weak pointer; a second call for the same id replaces the record,
    // so the first pointer expires and the new record starts without a PIN.
    const auto first = store.createPinRecord(3);
    store.setPin(3, UserType::Admin, "87654321");
    EXPECT_EQ(first.lock()->pin(), "87654321");
    EXPECT_EQ(first.lock()->userType(), UserType::Admin);

    const auto second = store.createPinRecord(3);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.lock()->hasPin());
    EXPECT_EQ(store.getPinRecord(3).lock(), second.lock());

    store.removeToken(3);
    EXPECT_TRUE(store.hasPinRecord(3)) << "removing the token keeps its PIN record";
    {
        // This shared pointer keeps the record alive after removePinRecord until the block ends.
        const auto held = store.getPinRecord(3).lock();
        store.removePinRecord(3);
        EXPECT_FALSE(store.hasPinRecord(3));
        EXPECT_FALSE(second.expired()) << "a holder keeps the record alive";
    }
    EXPECT_TRUE(second.expired());
}

// Writers of some tokens and readers of others at once; meant for TSan.
TEST(BackendStore, ConcurrentWritersAndReadersOfDifferentTokens) {
    Store store;
    store.setSlotId(0, 0);
    store.setSerial(0, 0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            EXPECT_EQ(store.getSlotId(0), 0u);
            EXPECT_EQ(store.getSerial(0), 0u);
            for (auto tid : store.getTokenIds()) (void)tid;
        }
    });
    // Each id runs through every mutator and is removed again, and id 0, which the reader checks,
    // is never written, so only {0} remains.
    for (Backend::Types::tid_t tid = 1; tid < 300; ++tid) {
        store.setSlotId(tid, tid);
        store.setSerial(tid, tid);
        store.setReaderName(tid, "reader");
        store.createPinRecord(tid);
        store.markInvalid(tid);
        store.removeToken(tid);
        store.removePinRecord(tid);
    }
    done = true;
    reader.join();
    EXPECT_EQ(store.getTokenIds(), std::vector<Backend::Types::tid_t>{0});
}

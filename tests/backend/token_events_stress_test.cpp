// Tokens inserted and removed as fast as the tool goes, while other threads
// query the Store and raise token events the way the token operations do.
// Meant to run under ThreadSanitizer, which also reports lock-order
// inversions: the handlers and queries take their locks in the documented
// order (slot set, dispatcher, manager, Store, providers, queue; a PIN
// record's lock before the Store's and the queue's).
#include "softtoken_backend.h"

#include "backend/source/exceptions.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <thread>

using Backend::StatusCode;
using Backend::Types::TokenEvent;
using Backend::Types::tid_t;
using Type = TokenEvent::Type;

using BackendTokenEventsStress = SoftTokenBackend;

TEST_F(BackendTokenEventsStress, InsertRemoveHammeredWhileOtherThreadsQuery) {
    std::shared_mutex managerMutex;  // stands in for the token manager's lock
    std::mutex providersMutex;       // and the provider manager's
    std::map<tid_t, CK_SLOT_ID> slotOf;
    build({
        [&](TokenEvent event) {
            std::unique_lock lock(managerMutex);
            if (event.type == Type::Added) {
                slotOf[event.tid] = store_->getSlotId(event.tid);
                store_->setSerial(event.tid, event.tid);
                store_->setReaderName(event.tid, "reader");
                store_->createPinRecord(event.tid);
            } else {
                store_->removePinRecord(event.tid);
            }
            return true;
        },
        [&](TokenEvent event) {
            std::lock_guard lock(providersMutex);
            return event.type == Type::Added ? store_->hasPinRecord(event.tid) : true;
        },
    });
    monitor_->Start();
    const auto queue = monitor_->getEventHandler();

    std::vector<TokenEvent> events;
    std::atomic<bool> seenOne{false};
    std::thread reader([&] {
        TokenEvent event;
        while (monitor_->WaitForTokenEvents(event) == StatusCode::Success) {
            if (event.type == Type::Added || event.type == Type::Removed) {
                events.push_back(event);
                seenOne = true;
            }
        }
    });

    std::atomic<bool> done{false};
    std::vector<std::thread> queries;
    for (int i = 0; i < 2; ++i) {
        queries.emplace_back([&] {
            while (!done) {
                for (const tid_t tid : store_->getTokenIds()) {
                    std::shared_lock manager(managerMutex);
                    try {
                        (void)store_->isValid(tid);
                        (void)store_->getSerial(tid);
                    } catch (const Backend::BackendException& e) {
                        EXPECT_EQ(e.code(), 3);
                    }
                    std::shared_ptr<Backend::PinRecord> record;
                    try {
                        record = store_->getPinRecord(tid).lock();
                    } catch (const std::out_of_range&) {
                    }
                    if (!record) continue;
                    // A login: the record's lock, then the Store, then the queue.
                    std::unique_lock pinLock(record->mutex());
                    record->setPin(Backend::UserType::User, "12345678");
                    (void)store_->hasPinRecord(tid);
                    queue({tid, Type::LoginStateChanged});
                    record->clear();
                }
            }
        });
    }

    std::thread changer([&] {
        for (int round = 0; round < 10; ++round) {
            for (const char* name : {"flash-key", "bt-key"}) {
                tool({"remove", name});
                tool({"insert", name});
            }
        }
    });
    changer.join();
    // The module finds the changes by polling its folder, and the stop drops
    // what the reader has not taken yet: on a busy machine the changer can
    // finish before either thread has run. So the stop waits until the
    // reader has taken an event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seenOne && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    module_->finalize();
    monitor_->Stop();
    reader.join();
    done = true;
    for (auto& query : queries) query.join();

    // Whatever the module reported, per slot the events alternate, a removal
    // names the token the slot held, and no id is added twice.
    std::map<CK_SLOT_ID, tid_t> holder;
    for (const auto& [tid, slot] : slotOf) {
        if (!holder.contains(slot)) holder[slot] = tid;  // the token present at start
    }
    std::set<tid_t> added;
    for (const TokenEvent& event : events) {
        const CK_SLOT_ID slot = slotOf.at(event.tid);
        if (event.type == Type::Removed) {
            EXPECT_EQ(holder[slot], event.tid) << "removal of a token the slot did not hold";
            holder[slot] = ~tid_t{0};
        } else {
            EXPECT_EQ(holder[slot], ~tid_t{0}) << "addition to a slot still holding a token";
            EXPECT_TRUE(added.insert(event.tid).second);
            holder[slot] = event.tid;
        }
    }
    EXPECT_FALSE(events.empty());
}

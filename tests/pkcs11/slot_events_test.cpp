// Slot events seen by a thread waiting in the module while tokens are
// inserted and removed from another process and other threads read the
// slot table.
#include "standin_fixture.h"

#include "pkcs11/scope_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace p11 = zorvana::pkcs11;
using namespace zorvana::pkcs11::testing;

namespace {

struct Event {
    std::shared_ptr<p11::Slot> slot;
    std::shared_ptr<p11::Token> token;
    std::string serial;
};

// What the waiting thread saw, in order, and whether its wait has ended.
class EventLog {
public:
    void add(Event event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    void end(bool notInitialized) {
        std::lock_guard lock(mutex_);
        ended_ = true;
        endedByFinalize_ = notInitialized;
        changed_.notify_all();
    }

    // The next event not yet handed out that matches, skipping the others;
    // the deadline only keeps a broken run from hanging.
    std::optional<Event> await(const std::function<bool(const Event&)>& match) {
        std::unique_lock lock(mutex_);
        std::optional<Event> found;
        changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (; next_ < events_.size(); ++next_) {
                if (match(events_[next_])) {
                    found = events_[next_++];
                    return true;
                }
            }
            return ended_;
        });
        return found;
    }

    bool awaitEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ended_; });
        return ended_ && endedByFinalize_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::size_t next_ = 0;
    bool ended_ = false;
    bool endedByFinalize_ = false;
};

}  // namespace

class Pkcs11SlotEvents : public StandInTest {};

TEST_F(Pkcs11SlotEvents, WaitingThreadSeesTokensComeAndGo) {
    tool("remove bt-key");
    p11::Pkcs11 module(p11::vendor::kModuleFileName);
    ASSERT_EQ(module.getSlots(false).size(), 5u);
    const auto flashSlot = slotWithSerial(module, kFlashKey);
    ASSERT_NE(flashSlot, nullptr);
    const auto flashToken = flashSlot->getToken();

    EventLog log;
    std::thread waiter([&] {
        for (;;) {
            try {
                Event event;
                event.slot = module.waitForSlotEvent();
                event.token = event.slot->getToken();
                if (event.token) {
                    try {
                        event.serial = event.token->getSerialNumber();
                    } catch (const p11::Pkcs11Exception&) {
                        // Gone again already; the next event tells.
                    }
                }
                log.add(std::move(event));
            } catch (const p11::CryptokiNotInitializedException&) {
                log.end(true);
                return;
            } catch (const std::exception&) {
                log.end(false);
                return;
            }
        }
    });
    // Readers of the table and of tokens while the waiter updates them.
    std::atomic<bool> stopReading{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&] {
            while (!stopReading) {
                for (const auto& slot : module.getSlots(true)) {
                    if (const auto token = slot->getToken()) {
                        (void)token->getReaderName();
                        (void)token->isValid();
                    }
                    (void)module.getSlot(slot->getId());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ScopeGuard stopThreads([&] {
        stopReading = true;
        for (std::thread& reader : readers) reader.join();
        if (module.isInitialized()) module.finalize();
        waiter.join();
    });

    // A token in a slot not seen before adds that slot.
    tool("insert bt-key");
    const auto inserted = log.await([](const Event& e) { return e.serial == kBluetoothKey; });
    ASSERT_TRUE(inserted);
    EXPECT_EQ(module.getSlot(inserted->slot->getId()), inserted->slot);
    EXPECT_EQ(module.getSlots(true).size(), 6u);

    // Removal drops and invalidates the token; the slot stays known.
    tool("remove flash-key");
    const auto removed = log.await([&](const Event& e) { return e.slot == flashSlot && !e.token; });
    ASSERT_TRUE(removed);
    EXPECT_FALSE(flashToken->isValid());
    EXPECT_EQ(flashSlot->getToken(), nullptr);
    EXPECT_EQ(module.getSlots(false).size(), 6u);
    EXPECT_EQ(module.getSlots(true).size(), 5u);

    // Back in the same slot object, as a new token.
    tool("insert flash-key");
    const auto back = log.await([&](const Event& e) { return e.slot == flashSlot && e.token; });
    ASSERT_TRUE(back);
    EXPECT_NE(back->token, flashToken);
    EXPECT_TRUE(back->token->isValid());
    EXPECT_EQ(back->serial, kFlashKey);

    // Finalising ends the pending wait.
    module.finalize();
    EXPECT_TRUE(log.awaitEnd());
}

/*
 * Tests Backend::Dispatcher on a real Store: how slot events turn into token ids, the order in
 * which token-event and invalid-token handlers run, when a token is marked invalid, and what
 * happens on an unknown event type or a throwing handler. The fixture's recorder handlers write
 * into one shared journal in call order and also keep each event under their own name. nextId
 * reads the Store's id counter through a second dispatcher on the same store, so each test states
 * its expected ids relative to a base rather than as fixed numbers. Every test feeds slot events
 * through dispatch_, the handler the fixture's dispatcher hands out.
 */
#include "backend/source/dispatcher.h"

#include "backend/source/exceptions.h"
#include "backend/source/store.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Backend::Dispatcher;
using Backend::Store;
using Backend::Types::TokenEvent;
using Backend::Types::tid_t;
using Type = TokenEvent::Type;

namespace {

// A dispatcher on a real Store, with handlers that write what they see into
// one journal in call order.
class BackendDispatcher : public testing::Test {
protected:
    BackendDispatcher() { dispatch_ = dispatcher_.getEventHandler(); }

    // Returns `result` so a test can make one handler report failure; for an Added event on token
    // 3, recorder("a") writes "a 3 0" to the journal.
    Dispatcher::TokenEventHandler recorder(const std::string& name, bool result = true) {
        return [this, name, result](TokenEvent event) {
            journal_.push_back(name + " " + std::to_string(event.tid) + " " +
                               std::to_string(static_cast<int>(event.type)));
            events_[name].push_back(event);
            return result;
        };
    }

    // The id the next new slot will get, learnt by adding and removing a probe slot.
    tid_t nextId() {
        tid_t seen = 0;
        // The probe shares store_ with dispatcher_, so the id it sees comes from the same counter
        // the test's own events will use.
        Dispatcher probe(store_, nullptr);
        probe.connectTokenEventHandlers({[&](TokenEvent event) {
            seen = event.tid;
            return true;
        }});
        // The slot is added and then removed, so the probe leaves no listed token behind; as ids
        // are never reused, the next slot gets the probe's id plus one.
        probe.getEventHandler()({999, Type::Added});
        probe.getEventHandler()({999, Type::Removed});
        return seen + 1;
    }

    std::shared_ptr<Store> store_ = std::make_shared<Store>();
    Dispatcher dispatcher_{store_, nullptr};
    std::function<void(Backend::SlotEvent)> dispatch_;
    std::vector<std::string> journal_;
    std::map<std::string, std::vector<TokenEvent>> events_;
};

}  // namespace

// Slot 5 gets base and slot 2 gets base + 1; slot 5 seen again keeps base, but once removed it
// returns as base + 2, and after both removals only that token, on slot 5, is listed.
TEST_F(BackendDispatcher, IdsFollowFirstSightAndAreNeverReused) {
    dispatcher_.connectTokenEventHandlers({recorder("a")});
    const tid_t base = nextId();
    dispatch_({5, Type::Added});
    dispatch_({2, Type::Added});
    dispatch_({5, Type::Added});  // the same token seen again keeps its id
    dispatch_({5, Type::Removed});
    dispatch_({5, Type::Added});
    dispatch_({2, Type::Removed});

    const std::vector<TokenEvent> expected = {
        {base, Type::Added},       {base + 1, Type::Added},   {base, Type::Added},
        {base, Type::Removed},     {base + 2, Type::Added},   {base + 1, Type::Removed},
    };
    EXPECT_EQ(events_["a"], expected);
    EXPECT_EQ(store_->getTokenIds(), std::vector<tid_t>{base + 2});
    EXPECT_EQ(store_->getSlotId(base + 2), 5u);
}

// Handlers run in connection order across both connect calls; the false from "failing" does not
// stop "queue", and the token is marked invalid only after both invalid-token handlers ran, which
// invalid-1 checks from inside.
TEST_F(BackendDispatcher, AFalseResultStillRunsLaterHandlersThenInvalidHandlersThenMarksInvalid) {
    dispatcher_.connectTokenEventHandlers({recorder("first"), recorder("failing", false)});
    dispatcher_.connectTokenEventHandlers({recorder("queue")});
    dispatcher_.connectInvalidTokenHandlers({
        [this](unsigned long tid) {
            journal_.push_back("invalid-1 " + std::to_string(tid));
            EXPECT_TRUE(store_->isValid(tid)) << "marked invalid before the invalid-token handlers ran";
        },
        [this](unsigned long tid) { journal_.push_back("invalid-2 " + std::to_string(tid)); },
    });
    const tid_t tid = nextId();
    const std::string id = std::to_string(tid);
    dispatch_({1, Type::Added});

    EXPECT_EQ(journal_, (std::vector<std::string>{"first " + id + " 0", "failing " + id + " 0", "queue " + id + " 0",
                                                  "invalid-1 " + id, "invalid-2 " + id}));
    EXPECT_FALSE(store_->isValid(tid));
    EXPECT_EQ(store_->getTokenIds(), std::vector<tid_t>{tid}) << "an invalid token stays listed";
}

// With no handlers connected no handler can return false, so the token stays valid.
TEST_F(BackendDispatcher, WithoutHandlersNothingIsMarkedInvalid) {
    const tid_t tid = nextId();
    dispatch_({1, Type::Added});
    EXPECT_TRUE(store_->isValid(tid));
}

// The event with the unknown type throws code 1, reaches no handler and lists no token, yet the
// later Added on slot 3 reports base.
TEST_F(BackendDispatcher, AnEventOfAnotherTypeGivesTheSlotAnIdAndTouchesNothing) {
    dispatcher_.connectTokenEventHandlers({recorder("a")});
    const tid_t base = nextId();
    try {
        dispatch_({3, static_cast<Type>(2)});
        FAIL() << "nothing thrown";
    } catch (const Backend::BackendException& e) {
        EXPECT_EQ(e.code(), 1);
    }
    EXPECT_TRUE(journal_.empty());
    EXPECT_TRUE(store_->getTokenIds().empty());
    dispatch_({3, Type::Added});
    EXPECT_EQ(events_["a"], (std::vector<TokenEvent>{{base, Type::Added}}));
}

// The removal of an unknown slot 4 takes base, so its following addition gets base + 1.
TEST_F(BackendDispatcher, ARemovalForAnUnseenSlotUsesUpAFreshId) {
    dispatcher_.connectTokenEventHandlers({recorder("a")});
    const tid_t base = nextId();
    dispatch_({4, Type::Removed});
    dispatch_({4, Type::Added});
    EXPECT_EQ(events_["a"], (std::vector<TokenEvent>{{base, Type::Removed}, {base + 1, Type::Added}}));
}

TEST_F(BackendDispatcher, AThrowingHandlerStopsTheFanOutWithoutInvalidatingAndReleasesTheMutex) {
    bool invalidRan = false;
    bool throwNext = true;
    dispatcher_.connectTokenEventHandlers({
        [&](TokenEvent) -> bool {
            // std::exchange yields true once and clears the flag, so only the first dispatch
            // throws and the removal later reaches "later".
            if (std::exchange(throwNext, false)) throw std::runtime_error("handler failed");
            return true;
        },
        recorder("later"),
    });
    dispatcher_.connectInvalidTokenHandlers({[&](unsigned long) { invalidRan = true; }});
    const tid_t tid = nextId();
    // The exception leaves dispatch_ before "later" or any invalid-token handler runs, while slot
    // 8 keeps its id and stays valid.
    EXPECT_THROW(dispatch_({8, Type::Added}), std::runtime_error);
    EXPECT_TRUE(journal_.empty());
    EXPECT_FALSE(invalidRan);
    EXPECT_EQ(store_->getSlotId(tid), 8u);
    EXPECT_TRUE(store_->isValid(tid));

    dispatch_({8, Type::Removed});  // would deadlock if the mutex were still held
    EXPECT_EQ(events_["later"], (std::vector<TokenEvent>{{tid, Type::Removed}}));
}

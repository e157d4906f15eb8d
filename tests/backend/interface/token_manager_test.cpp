// The token manager in the event chain on the token-module stand-in: the
// cases that the interface functions cannot bring about.
#include "backend/source/token_manager.h"

#include "backend/source/exceptions.h"

#include "../softtoken_backend.h"
#include "interface_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Backend::Types::TokenEvent;

class TokenManagerTest : public SoftTokenBackend {
protected:
    // The token manager first among the handlers, as the Application wires it.
    void start() {
        // The lambdas read manager_ only when they are called, so build can take them before the
        // manager is created on the next lines.
        build({[this](TokenEvent event) { return manager_->getEventHandler()(event); }},
              {[this](unsigned long tid) { manager_->getFailEventHandler()(tid); }});
        // The same store fills all four store parameters of the manager.
        manager_ = std::make_unique<Backend::TokenManager>(*module_, store_, store_, store_, store_);
        // The manager is given the monitor's own event handler as its callback.
        manager_->setEventCallback(monitor_->getEventHandler());
        // The monitor is started last, once the manager and its callback are in place.
        monitor_->Start();
    }

    Backend::Types::tid_t idOfSlot(const std::string& name) {
        const CK_SLOT_ID slot = slotNamed(name);
        for (const auto tid : store_->getTokenIds())
            if (store_->getSlotId(tid) == slot) return tid;
        ADD_FAILURE() << "no id for " << name;
        return 0;
    }

    // The tokens close their sessions through the module object: they go first.
    void TearDown() override {
        // Runs only when start() ran. The module is finalised if it is still initialised, and then
        // the monitor stops; after that the manager and its tokens are dropped.
        if (monitor_) {
            if (module_->isInitialized()) module_->finalize();
            monitor_->Stop();
        }
        manager_.reset();
        shutDown();
    }

    // Null until start(); TearDown tests monitor_, not this.
    std::unique_ptr<Backend::TokenManager> manager_;
};

TEST_F(TokenManagerTest, TokenWithoutHexadecimalSerialIsNotTakenIn) {
    // A copy of classic-key under the slot name odd-serial, carrying a serial that is no
    // hexadecimal number.
    interface_test::cloneToken("classic-key", "odd-serial", "not a number");
    start();
    const auto tid = idOfSlot("odd-serial");
    // The store has an id for the slot, but the entry is not valid and no PIN record was made for
    // it.
    EXPECT_FALSE(store_->isValid(tid));
    EXPECT_FALSE(store_->hasPinRecord(tid));
    // getToken must throw a BackendException carrying TokenNotPresent. Returning normally fails
    // the test.
    try {
        manager_->getToken(tid);
        FAIL() << "an invalid token was taken in";
    } catch (const Backend::BackendException& e) {
        EXPECT_EQ(e.code(), static_cast<int>(Backend::StatusCode::TokenNotPresent));
    }
    // Whole-text match: the log must hold exactly this text as one entry.
    EXPECT_TRUE(log_.contains("Token not found"));
    // The other tokens are still taken in; one bad serial does not stop the rest.
    EXPECT_TRUE(store_->isValid(idOfSlot("flash-key")));
}

TEST_F(TokenManagerTest, RepeatedAdditionKeepsTheTokenAndItsCachedPin) {
    start();
    const auto tid = idOfSlot("flash-key");
    // getToken gives a weak_ptr; locking it keeps the token alive for this test.
    const auto token = manager_->getToken(tid).lock();
    ASSERT_NE(token, nullptr);
    // Logging in caches the user PIN in the store's record for this id.
    token->login(interface_test::kUserPin, Backend::UserType::User);
    const auto record = store_->getPinRecord(tid).lock();
    ASSERT_TRUE(record && record->hasPin());

    // A second Added event for a known id reports success and changes nothing: the same Token
    // object and the same record, with the PIN still held.
    EXPECT_TRUE(manager_->getEventHandler()(TokenEvent{tid, TokenEvent::Type::Added}));
    EXPECT_EQ(manager_->getToken(tid).lock(), token);
    EXPECT_EQ(store_->getPinRecord(tid).lock(), record);
    EXPECT_EQ(record->pin(), interface_test::kUserPin);
}

TEST_F(TokenManagerTest, RemovalDropsTheTokenAndItsPinRecord) {
    start();
    const auto tid = idOfSlot("flash-key");
    // The weak and strong copies together stand for an operation still running on the token.
    const std::weak_ptr<Backend::Token> held = manager_->getToken(tid);
    auto inUse = held.lock();

    // Removal drops the manager's entry and the PIN record at once, even while inUse still holds
    // the object.
    EXPECT_TRUE(manager_->getEventHandler()(TokenEvent{tid, TokenEvent::Type::Removed}));
    EXPECT_FALSE(store_->hasPinRecord(tid));
    EXPECT_THROW(manager_->getToken(tid), Backend::BackendException);
    // A running operation keeps the token until it ends.
    EXPECT_FALSE(held.expired());
    // Once the last shared_ptr goes, the token object is freed.
    inUse.reset();
    EXPECT_TRUE(held.expired());

    // An unknown id is no failure.
    EXPECT_TRUE(manager_->getEventHandler()(TokenEvent{tid + 1000, TokenEvent::Type::Removed}));
}

}  // namespace

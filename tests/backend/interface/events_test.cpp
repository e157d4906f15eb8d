// Token events through the backend interface while the stand-in's tool
// removes and inserts tokens.
#include "running_backend.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace interface_test {
namespace {

using Type = Backend::Types::TokenEvent::Type;

// Leaves out login and information events, so only insertions and removals match.
bool isPresenceEvent(const Backend::Types::TokenEvent& event) {
    return event.type == Type::Added || event.type == Type::Removed;
}

// The Removed event carries the old id; afterwards that id is not listed and both getTokenInfo and
// login on it throw TokenNotPresentException.
TEST(TokenEvents, RemovalAndInsertionArriveAsEvents) {
    const auto tid = tokenWithSerial(kNamedKey);

    tool({"remove", "named-key"});
    EXPECT_EQ(waitForEvent(isPresenceEvent), (Backend::Types::TokenEvent{tid, Type::Removed}));
    const auto listed = Backend::getTokenList();
    EXPECT_EQ(std::ranges::find(listed, tid), listed.end());
    EXPECT_THROW(Backend::getTokenInfo(tid), Backend::TokenNotPresentException);
    EXPECT_THROW(Backend::login(tid, Backend::UserType::User, kUserPin), Backend::TokenNotPresentException);

    // Back again under a new id.
    tool({"insert", "named-key"});
    const auto added = waitForEvent(isPresenceEvent);
    EXPECT_EQ(added.type, Type::Added);
    // The reinserted token gets a larger id than before and comes last in the token list.
    EXPECT_GT(added.tid, tid);
    EXPECT_EQ(Backend::getTokenInfo(added.tid).serialNumber, kNamedKey);
    EXPECT_EQ(Backend::getTokenList().back(), added.tid);
}

// Each call must be followed by its own event for this token; waitForEvent drops every other event
// and blocks until that one arrives.
TEST(TokenEvents, TokenOperationsReportLoginAndInformationChanges) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto ofThisToken = [tid](Type type) {
        return [tid, type](const Backend::Types::TokenEvent& event) { return event.tid == tid && event.type == type; };
    };

    Backend::login(tid, Backend::UserType::Admin, kAdminPin);
    waitForEvent(ofThisToken(Type::LoginStateChanged));
    Backend::setTokenLabel(tid, "Evented");
    waitForEvent(ofThisToken(Type::InfoUpdated));
    Backend::logout(tid);
    waitForEvent(ofThisToken(Type::LoginStateChanged));
}

}  // namespace
}  // namespace interface_test

// The calls that read or change one token. Reads answer from the token's
// cached information, also after the stop; changes reach the module and are
// guarded calls.
#include "backend/backend_interface.h"

#include "backend/source/backend_interface_frame.h"

namespace Backend {

using detail::convertFailures;
using detail::guardedCall;
using detail::withToken;

namespace {

// NotLoggedIn unless exactly `level` is logged in; failures of the nested
// call reach the caller as they are.
void requireAccessLevel(Types::tid_t tid, Types::Token::AccessLevel level) {
    if (getAccessLevel(tid) != level) throw BackendException(StatusCode::NotLoggedIn);
}

}  // namespace

// Only this read checks detail::isTokenValid first; a token it rejects is reported as TokenError,
// which convertFailures turns into the matching interface exception before withToken reads the
// cached information.
Types::Token getTokenInfo(Types::tid_t tid) {
    return convertFailures([&] {
        if (!detail::isTokenValid(tid)) throw BackendException(StatusCode::TokenError);
        return withToken(tid, [](Token& token) { return token.getInfo(); });
    });
}

// Not a guarded call, so it still answers after the stop; requireAccessLevel calls it from inside
// the guarded changes below, where its failures arrive already converted.
Types::Token::AccessLevel getAccessLevel(Types::tid_t tid) {
    return convertFailures([&] { return withToken(tid, [](Token& token) { return token.getAccessLevel(); }); });
}

// Each change passes through guardedCall, which refuses it once the backend is stopping; the PIN
// view is used only for the length of the call.
void login(Types::tid_t tid, UserType userType, std::string_view pin) {
    guardedCall([&] { withToken(tid, [&](Token& token) { token.login(pin, userType); }); });
}

void logout(Types::tid_t tid) {
    guardedCall([&] { withToken(tid, [](Token& token) { token.logout(); }); });
}

void changePin(Types::tid_t tid, UserType userType, std::string_view newPin) {
    guardedCall([&] { withToken(tid, [&](Token& token) { token.changePin(newPin, userType); }); });
}

void unblockUserPin(Types::tid_t tid) {
    guardedCall([&] { withToken(tid, [](Token& token) { token.unblockUserPinEx(); }); });
}

void setTokenLabel(Types::tid_t tid, std::string_view label) {
    guardedCall([&] { withToken(tid, [&](Token& token) { token.setLabel(label); }); });
}

std::optional<Types::PinPoliciesInfo> getPinPoliciesInfo(Types::tid_t tid) {
    return convertFailures([&] { return withToken(tid, [](Token& token) { return token.getPinPoliciesInfo(); }); });
}

// The Admin check and the write run in one guarded call but through two separate withToken
// lookups; a caller logged in as User, or not at all, gets NotLoggedIn and nothing is written.
void setPinPolicies(Types::tid_t tid, const Types::PinPoliciesInfo& policies) {
    guardedCall([&] {
        requireAccessLevel(tid, Types::Token::AccessLevel::Admin);
        withToken(tid, [&](Token& token) { token.setPinPolicies(policies); });
    });
}

// Needs an Admin login, checked the same way as for the PIN policies.
void forceUserPinChange(Types::tid_t tid) {
    guardedCall([&] {
        requireAccessLevel(tid, Types::Token::AccessLevel::Admin);
        withToken(tid, [](Token& token) { token.forceUserPinChange(); });
    });
}

std::optional<Types::TouchSettings> getTouchSettings(Types::tid_t tid) {
    return convertFailures([&] { return withToken(tid, [](Token& token) { return token.getTouchSettings(); }); });
}

// Also Admin only, whereas getTouchSettings reads the settings without any login check.
void setTouchSettings(Types::tid_t tid, const Types::TouchSettings& settings) {
    guardedCall([&] {
        requireAccessLevel(tid, Types::Token::AccessLevel::Admin);
        withToken(tid, [&](Token& token) { token.setTouchSettings(settings); });
    });
}

}  // namespace Backend

// What every backend interface function does around its one operation: the
// components are locked for the call, the token is looked up and locked, and
// whatever fails goes through the exception converter.
#pragma once

#include "backend/source/application.h"
#include "backend/source/exception_converter.h"
#include "backend/source/exceptions.h"
#include "backend/source/token.h"
#include "backend/source/token_manager.h"

#include <memory>
#include <utility>

namespace Backend::detail {

// NotInitialized when the component is gone.
template <typename Component>
std::shared_ptr<Component> lockComponent(const std::weak_ptr<Component>& reference) {
    std::shared_ptr<Component> component = reference.lock();
    if (!component) throw BackendException(StatusCode::NotInitialized);
    return component;
}

// TokenNotPresent when the id is unknown or its token has gone.
std::shared_ptr<Token> lockToken(TokenManager& tokenManager, Types::tid_t tid);

// Runs the body; anything it throws leaves as an interface exception.
template <typename Body>
auto convertFailures(Body&& body) -> decltype(body()) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        exceptionConverter();
    }
}

// Held for one call that reaches the token module, the object layer or
// OpenSSL: refused with NotInitialized once the backend is stopping, and
// waited for by the stop. The thread's OpenSSL state is released when the
// call ends, so no thread still holds any when the stop cleans OpenSSL up.
class GuardedCall {
public:
    GuardedCall() : pass_(application.enterCall()) {}
    ~GuardedCall();
    GuardedCall(const GuardedCall&) = delete;
    GuardedCall& operator=(const GuardedCall&) = delete;

private:
    CallGate::Pass pass_;
};

// convertFailures for a body that needs a GuardedCall.
template <typename Body>
auto guardedCall(Body&& body) -> decltype(body()) {
    return convertFailures([&] {
        const GuardedCall call;
        return std::forward<Body>(body)();
    });
}

// Runs `operation(token)` with the token manager and the token locked; the
// token is released before the manager.
template <typename Operation>
auto withToken(Types::tid_t tid, Operation&& operation) -> decltype(operation(std::declval<Token&>())) {
    const std::shared_ptr<TokenManager> tokenManager = lockComponent(application.tokenManager());
    const std::shared_ptr<Token> token = lockToken(*tokenManager, tid);
    return std::forward<Operation>(operation)(*token);
}

// False once the token was marked invalid; TokenNotPresent for an id that is
// not present.
bool isTokenValid(Types::tid_t tid);

}  // namespace Backend::detail

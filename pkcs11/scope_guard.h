// Clean-up actions run at scope exit: always, only when an exception is
// leaving the scope, or only when the scope is left normally. An exception
// thrown by the action is reported on standard error and never escapes the
// guard, since a destructor may be running during stack unwinding.
#pragma once

#include <exception>
#include <iostream>
#include <utility>

namespace zorvana::detail {

template <typename Action>
void runGuardAction(Action& action) noexcept {
    try {
        action();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
        std::cerr << "An error occured in scope guard" << std::endl;
    }
}

}  // namespace zorvana::detail

template <typename Action>
class ScopeGuard {
public:
    explicit ScopeGuard(Action action) : action_(std::move(action)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() { zorvana::detail::runGuardAction(action_); }

private:
    Action action_;
};

template <typename Action>
class ScopeFailureGuard {
public:
    explicit ScopeFailureGuard(Action action)
        : action_(std::move(action)), exceptionsAtStart_(std::uncaught_exceptions()) {}
    ScopeFailureGuard(const ScopeFailureGuard&) = delete;
    ScopeFailureGuard& operator=(const ScopeFailureGuard&) = delete;
    ~ScopeFailureGuard() {
        if (std::uncaught_exceptions() > exceptionsAtStart_) zorvana::detail::runGuardAction(action_);
    }

private:
    Action action_;
    int exceptionsAtStart_;
};

template <typename Action>
class ScopeSuccessGuard {
public:
    explicit ScopeSuccessGuard(Action action)
        : action_(std::move(action)), exceptionsAtStart_(std::uncaught_exceptions()) {}
    ScopeSuccessGuard(const ScopeSuccessGuard&) = delete;
    ScopeSuccessGuard& operator=(const ScopeSuccessGuard&) = delete;
    ~ScopeSuccessGuard() {
        if (std::uncaught_exceptions() == exceptionsAtStart_) zorvana::detail::runGuardAction(action_);
    }

private:
    Action action_;
    int exceptionsAtStart_;
};

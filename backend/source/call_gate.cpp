/*
 * Counts the calls inside under one mutex. Close sets the flag that makes enter throw, then waits
 * on the condition variable. The last call to leave notifies it.
 */
#include "backend/source/call_gate.h"

#include "backend/source/exceptions.h"

namespace Backend {

CallGate::Pass::~Pass() {
    gate_.leave();
}

CallGate::Pass CallGate::enter() {
    std::lock_guard lock(mutex_);
    if (closed_) throw BackendException(StatusCode::NotInitialized);
    ++inside_;
    return Pass(*this);
}

void CallGate::leave() {
    std::lock_guard lock(mutex_);
    if (--inside_ == 0) empty_.notify_all();
}

void CallGate::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    empty_.wait(lock, [this] { return inside_ == 0; });
}

}  // namespace Backend

// Lets calls into a part of the backend in until the backend stops. Closing
// the gate refuses every later call and waits for the calls inside to leave,
// so what those calls use (OpenSSL, the module) can be torn down after it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Backend {

class CallGate {
public:
    // Held for the length of one call; leaving wakes a waiting close.
    class Pass {
    public:
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

    private:
        friend class CallGate;
        explicit Pass(CallGate& gate) : gate_(gate) {}
        CallGate& gate_;
    };

    CallGate() = default;
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // BackendException(NotInitialized) once the gate is closed. Never waits,
    // so a call that enters again from inside cannot block a close.
    [[nodiscard]] Pass enter();
    // For good; returns once no call is inside. Closing again only waits.
    void close();

private:
    void leave();

    std::mutex mutex_;
    std::condition_variable empty_;
    std::size_t inside_ = 0;
    bool closed_ = false;
};

}  // namespace Backend

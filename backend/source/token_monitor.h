// Turns the module's slot events into token-added and token-removed edges,
// and owns the event queue that the user interface drains.
#pragma once

#include "backend/source/status_code.h"
#include "backend/types.h"

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace zorvana::pkcs11 {
class Pkcs11;
class Slot;
class Token;
}  // namespace zorvana::pkcs11

namespace Backend {

// Threads: one monitoring thread waiting on the module, one short-lived
// thread per slot event (counted, so Stop can wait for them), and the reader
// in WaitForTokenEvents. Slot events are handled one at a time under the
// slot-set lock, the outermost lock of the token event chain. Must be owned
// by a shared_ptr: its threads keep it alive until they return.
class TokenMonitor : public std::enable_shared_from_this<TokenMonitor> {
public:
    using Event = Types::TokenEvent;
    using SlotEventHandler = std::function<void(SlotEvent)>;

    explicit TokenMonitor(std::shared_ptr<zorvana::pkcs11::Pkcs11> module);
    TokenMonitor(const TokenMonitor&) = delete;
    TokenMonitor& operator=(const TokenMonitor&) = delete;

    // Handlers run in the given order, after any connected earlier.
    void Subscribe(const std::vector<SlotEventHandler>& handlers);

    // The queue handler; it refers to this monitor, which must outlive it.
    std::function<bool(Types::TokenEvent)> getEventHandler();

    // Starts the monitoring thread and announces the tokens present now;
    // their queued events are then dropped. A handler's exception leaves
    // Start with the thread running: the caller then calls Stop.
    void Start();
    // Wakes the reader, waits for running slot-event threads and detaches
    // the monitoring thread, which ends once the module is finalised.
    void Stop();

    // Blocks for the oldest queued event (Success) or the stop
    // (TokenManagerInterruptMonitoring, also for every call after it).
    StatusCode WaitForTokenEvents(Event& event);

private:
    bool PushEvent(Types::TokenEvent event);
    void TokenMonitoring() noexcept;
    void ProcessSlotEvent(std::shared_ptr<zorvana::pkcs11::Slot> slot) noexcept;
    void reconcileSlot(const zorvana::pkcs11::Slot& slot);
    void emit(unsigned long slotId, Types::TokenEvent::Type type);

    std::shared_mutex slotSetMutex_;
    // The slots last seen holding a token, with the wrapper's token object
    // announced for each: the wrapper makes a new one for every insertion.
    std::map<unsigned long, std::weak_ptr<zorvana::pkcs11::Token>> slotSet_;
    boost::signals2::signal<void(SlotEvent)> slotEvents_;
    std::shared_ptr<zorvana::pkcs11::Pkcs11> module_;
    std::mutex spawnMutex_;
    std::thread monitoringThread_;
    std::atomic<std::int64_t> runningCount_{0};
    std::atomic<bool> interrupted_{false};
    std::mutex queueMutex_;
    std::deque<Event> queue_;
    std::condition_variable queueCondition_;
};

}  // namespace Backend

// Turns slot events into token events: hands out token ids, keeps the
// Store's slot ids in step and fans each event out to the components that
// keep per-token state.
#pragma once

#include "backend/source/store_interfaces.h"
#include "backend/types.h"

#include <boost/signals2/signal.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zorvana::pkcs11 {
class Pkcs11;
}

namespace Backend {

// Calls every handler in connection order, also after a false result, and
// ANDs the results; true when nothing is connected.
struct Combiner {
    using result_type = bool;

    template <typename Iterator>
    bool operator()(Iterator first, Iterator last) const {
        bool all = true;
        for (; first != last; ++first) {
            const bool result = *first;
            all = all && result;
        }
        return all;
    }
};

// One fan-out at a time, under the dispatcher's mutex, which nests inside the
// monitor's slot-set lock and outside every lock the handlers take. Handlers
// must not call back into the dispatcher.
class Dispatcher {
public:
    using TokenEventHandler = std::function<bool(Types::TokenEvent)>;
    using InvalidTokenHandler = std::function<void(unsigned long)>;

    Dispatcher(std::shared_ptr<TokenStoreWriter> store, std::shared_ptr<zorvana::pkcs11::Pkcs11> module);
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Handlers run in the given order, after any connected earlier; they stay
    // connected for the dispatcher's life.
    void connectTokenEventHandlers(const std::vector<TokenEventHandler>& handlers);
    void connectInvalidTokenHandlers(const std::vector<InvalidTokenHandler>& handlers);

    // The monitor's slot-event handler; it refers to this dispatcher.
    std::function<void(SlotEvent)> getEventHandler();

private:
    void dispatch(SlotEvent event);
    Types::tid_t tokenIdForSlot(unsigned long slotId);

    std::mutex mutex_;
    // The token now in each slot seen filled and not yet seen emptied.
    std::map<unsigned long, Types::tid_t> slotTokens_;
    std::shared_ptr<zorvana::pkcs11::Pkcs11> module_;  // held, never called
    boost::signals2::signal<bool(Types::TokenEvent), Combiner> tokenEvents_;
    boost::signals2::signal<void(unsigned long)> invalidTokens_;
    std::shared_ptr<TokenStoreWriter> store_;
};

}  // namespace Backend

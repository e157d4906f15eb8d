/*
 * Counts calls per function name and returns configured results for chosen calls, so tests can
 * drive the module through exported C functions. All state lives in one heap Hooks object behind a
 * mutex. The active flag stays false until a reset or a fault sets it, so until then injectedFault
 * does one atomic load and counts nothing. Faults are checked in the order they were added, and
 * the first match wins.
 */
#include "platform/softtoken/test_hooks.h"

#include "platform/softtoken/module_state.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zvst {
namespace {

struct Fault {
    std::string function;
    unsigned long nth;
    CK_RV rv;
};

struct Hooks {
    std::atomic<bool> active{false};
    std::mutex mutex;
    std::map<std::string, unsigned long> calls;
    std::vector<Fault> faults;
};

Hooks* hooksInstance = nullptr;

// Lives as long as the module's state does (see module()).
__attribute__((destructor)) void releaseHooks() {
    delete hooksInstance;
    hooksInstance = nullptr;
}

Hooks& hooks() {
    // Made on first use and deleted by releaseHooks at unload rather than by a static destructor.
    static Hooks* const instance = hooksInstance = new Hooks;
    return *instance;
}

}  // namespace

bool injectedFault(const char* function, CK_RV& rv) {
    Hooks& h = hooks();
    if (!h.active.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(h.mutex);
    // The counter goes up before matching, so nth compares against this call. With nth 3 the third
    // call returns rv, and nth 0 matches every call.
    const unsigned long call = ++h.calls[function];
    for (const Fault& fault : h.faults) {
        if (fault.function == function && (fault.nth == 0 || fault.nth == call)) {
            rv = fault.rv;
            return true;
        }
    }
    return false;
}

}  // namespace zvst

extern "C" {

ZVST_EXPORT void zvst_test_reset(void) {
    zvst::Hooks& h = zvst::hooks();
    std::lock_guard lock(h.mutex);
    h.calls.clear();
    h.faults.clear();
    // Reset also turns hooks on, so counting starts from here.
    h.active.store(true, std::memory_order_release);
}

ZVST_EXPORT void zvst_test_fail_call(const char* function, unsigned long nth, CK_RV rv) {
    if (!function) return;
    zvst::Hooks& h = zvst::hooks();
    std::lock_guard lock(h.mutex);
    h.faults.push_back({function, nth, rv});
    h.active.store(true, std::memory_order_release);
}

ZVST_EXPORT unsigned long zvst_test_call_count(const char* function) {
    if (!function) return 0;
    zvst::Hooks& h = zvst::hooks();
    std::lock_guard lock(h.mutex);
    const auto it = h.calls.find(function);
    return it == h.calls.end() ? 0 : it->second;
}

// Reads the module's waiters count under the module mutex.
ZVST_EXPORT int zvst_test_blocked_waiters(void) {
    zvst::Module& mod = zvst::module();
    std::lock_guard lock(mod.mutex);
    return mod.waiters;
}
}

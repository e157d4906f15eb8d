// Fault injection for tests, reached with dlopen(..., RTLD_NOLOAD) and the
// exported zvst_test_* functions. Inactive until a test sets a fault.
#pragma once

#include <p11-kit/pkcs11.h>

#define ZVST_EXPORT __attribute__((visibility("default")))

extern "C" {
// Clears every fault and call counter.
ZVST_EXPORT void zvst_test_reset(void);
// The nth call (counted from the last reset, from 1) of `function` returns
// `rv` without doing anything; nth 0 means every call. `function` is a
// standard name ("C_Login") or an extended entry's ("InitToken",
// "GetTokenInfoExtended", "UnblockUserPin", "SetTokenLabel", "GetTokenLabel",
// "SessionOption", "SlotOption", "C_EX_GetFunctionListExtended").
ZVST_EXPORT void zvst_test_fail_call(const char* function, unsigned long nth, CK_RV rv);
// Calls of `function` since the last reset (counted once a test used a hook).
ZVST_EXPORT unsigned long zvst_test_call_count(const char* function);
// Threads blocked in C_WaitForSlotEvent right now, read under the module's
// lock: a waiter counted here is asleep in its wait, not on its way in.
ZVST_EXPORT int zvst_test_blocked_waiters(void);
}

namespace zvst {
// Counts the call and reports an injected result for it, if any.
bool injectedFault(const char* function, CK_RV& rv);
}  // namespace zvst

// Helpers shared by the CryptoAPI wrapper's classes.
#pragma once

#include "backend/log.h"
#include "backend/source/providers/implementations/capi_wrapper.h"

#include <string>

namespace Backend::capi {

// Boost.DLL's error when the library lacks the entry point.
template <typename Function>
Function* resolve(const CapiLibrary& library, const char* name) {
    return &library.get<Function>(name);
}

// Reads the code of the call that just failed on this thread and logs it.
inline DWORD failedCall(GetLastErrorFn* getLastError, const char* call) {
    const DWORD code = getLastError();
    log(std::string(call) + " failed with " + std::to_string(code));
    return code;
}

}  // namespace Backend::capi

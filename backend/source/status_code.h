// The backend's status codes: 0 is success, every other code names one
// interface exception class (backend/exceptions.h).
#pragma once

namespace Backend {

enum class StatusCode : int {
    Success = 0,
#define ZV_STATUS_CODE(code, Name) Name = code,
#include "backend/status_code.def"
#undef ZV_STATUS_CODE
};

}  // namespace Backend

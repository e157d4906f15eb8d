// The backend's two exception families. BackendException carries a status
// code inside the backend and never crosses the interface; the user interface
// sees only BackendInterfaceException and its one class per status code
// (backend/exceptions.h).
#pragma once

#include "backend/exceptions.h"
#include "backend/source/status_code.h"

#include <exception>

namespace Backend {

// The private base keeps `catch (const std::exception&)` from swallowing an
// internal failure that should have gone through the converter.
class BackendException : std::exception {
public:
    explicit BackendException(int code) noexcept : code_(code) {}
    explicit BackendException(StatusCode code) noexcept : code_(static_cast<int>(code)) {}

    int code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace Backend

// The backend's two exception families. BackendException carries a status
// code inside the backend and never crosses the interface; the user interface
// sees only BackendInterfaceException and its one class per status code.
#pragma once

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

class BackendInterfaceException : public std::exception {};

// An operation that a provider of some kind refuses; providerType() tells
// which kind (a Backend::ProviderType value).
class OperationProhibitedException : public BackendInterfaceException {
public:
    virtual int providerType() const noexcept = 0;
};

#define ZV_STATUS_CODE(code, Name)                                        \
    class Name##Exception : public BackendInterfaceException {            \
    public:                                                               \
        const char* what() const noexcept override { return #Name; }      \
    };
#define ZV_PROHIBITED_STATUS_CODE(code, Name, type)                       \
    class Name##Exception : public OperationProhibitedException {         \
    public:                                                               \
        const char* what() const noexcept override { return #Name; }      \
        int providerType() const noexcept override { return type; }       \
    };
#include "backend/source/status_code.def"
#undef ZV_PROHIBITED_STATUS_CODE
#undef ZV_STATUS_CODE

}  // namespace Backend

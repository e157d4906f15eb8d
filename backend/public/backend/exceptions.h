// The exceptions the user interface sees: BackendInterfaceException and its
// one class per status code. Every failure of an interface function leaves
// as one of them.
#pragma once

#include <exception>

namespace Backend {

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
#include "backend/status_code.def"
#undef ZV_PROHIBITED_STATUS_CODE
#undef ZV_STATUS_CODE

}  // namespace Backend

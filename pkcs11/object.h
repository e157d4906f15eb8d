// A token object found in a session. A plain value: it does not keep its
// session open and is usable only while that session is.
#pragma once

#include "pkcs11/attributes.h"
#include "pkcs11/function_list.h"

#include <vector>

namespace zorvana::pkcs11 {

class Object {
public:
    Object(FunctionList& functions, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) noexcept
        : functions_(&functions), session_(session), object_(object) {}

    FunctionList& getFunctions() const noexcept { return *functions_; }
    CK_SESSION_HANDLE getSessionHandle() const noexcept { return session_; }
    CK_OBJECT_HANDLE getHandle() const noexcept { return object_; }

    // Attributes the token lacks or will not reveal are left out of the result.
    Attributes getAttributes(const std::vector<AttributeType>& types) const;
    void setAttributes(const Attributes& attributes) const;

private:
    FunctionList* functions_;
    CK_SESSION_HANDLE session_;
    CK_OBJECT_HANDLE object_;
};

}  // namespace zorvana::pkcs11

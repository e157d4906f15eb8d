// PKCS#11 takes PINs and labels as non-const CK_UTF8CHAR pointers, though it
// only reads them.
#pragma once

#include <p11-kit/pkcs11.h>

#include <string_view>

namespace zorvana::pkcs11::detail {

inline CK_UTF8CHAR_PTR utf8Bytes(std::string_view text) noexcept {
    return reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(text.data()));
}

}  // namespace zorvana::pkcs11::detail

// DER encoding through OpenSSL's i2d functions into a byte vector.
#pragma once

#include "backend/source/parser/import_data.h"

#include <optional>

namespace Backend {

// Empty when OpenSSL cannot encode the object.
template <typename T, typename I2d>
std::optional<Bytes> encodeDer(I2d i2d, const T* object) {
    const int length = i2d(object, nullptr);
    if (length <= 0) return std::nullopt;
    Bytes der(static_cast<std::size_t>(length));
    unsigned char* out = der.data();
    if (i2d(object, &out) != length) return std::nullopt;
    return der;
}

}  // namespace Backend

// The private key of a PKCS#12 container in the byte layouts a token wants.
// Internal to the importer.
#pragma once

#include "backend/source/exceptions.h"
#include "backend/source/parser/import_data.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

namespace Backend {

// InternalError when a number or the curve cannot be taken from the key.
RsaKeyData rsaKeyData(const EVP_PKEY* key);
EcKeyData ecKeyData(const EVP_PKEY* key);

namespace detail {

template <typename ByteVector>
ByteVector bignumBytes(const BIGNUM* number) {
    ByteVector bytes(static_cast<std::size_t>(BN_num_bytes(number)));
    if (BN_bn2binpad(number, bytes.data(), static_cast<int>(bytes.size())) < 0)
        throw BackendException(StatusCode::InternalError);
    return bytes;
}

}  // namespace detail
}  // namespace Backend

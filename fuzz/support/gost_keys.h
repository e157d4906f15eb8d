// What the engine targets check of every GOST key they decode.
#pragma once

#include "backend/source/parser/ossl_handles.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cstdlib>
#include <span>

namespace zv_fuzz {

inline bool isGostKey(const EVP_PKEY* key) {
    const int type = EVP_PKEY_get_base_id(key);
    return type == NID_id_GostR3410_2001 || type == NID_id_GostR3410_2012_256 || type == NID_id_GostR3410_2012_512;
}

// Printing walks every part of the key.
inline void printKey(EVP_PKEY* key, bool withPrivate) {
    const Backend::BioHandle out(BIO_new(BIO_s_mem()));
    if (!out) std::abort();
    EVP_PKEY_print_public(out.get(), key, 0, nullptr);
    EVP_PKEY_print_params(out.get(), key, 0, nullptr);
    if (withPrivate) EVP_PKEY_print_private(out.get(), key, 0, nullptr);
    EVP_PKEY_get_bits(key);
    EVP_PKEY_get_size(key);
    EVP_PKEY_get_security_bits(key);
}

// 1 valid, 0 invalid, below 0 error: all fine for a signature from outside.
inline int verify(EVP_PKEY* key, std::span<const unsigned char> signature, std::span<const unsigned char> message) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) std::abort();
    int result = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key);
    if (result == 1)
        result = EVP_DigestVerify(context, signature.data(), signature.size(), message.data(), message.size());
    EVP_MD_CTX_free(context);
    return result;
}

}  // namespace zv_fuzz

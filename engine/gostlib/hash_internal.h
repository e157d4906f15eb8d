/* The hash object and the per-kind states behind it. Internal to the library. */
#ifndef ZV_GOSTLIB_HASH_INTERNAL_H
#define ZV_GOSTLIB_HASH_INTERNAL_H

#include <stdbool.h>

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*zv_crypt_hash_reset_fn)(void *state);
typedef void (*zv_crypt_hash_update_fn)(void *state, const uint8_t *data, size_t len);
/* Writes the digest and overwrites the state with zeros. */
typedef void (*zv_crypt_hash_final_fn)(void *state, uint8_t *out);

struct zv_crypt_hash {
    zv_crypt_ctx *ctx;
    uint32_t kind;
    void *state;
    zv_crypt_hash_reset_fn reset;
    zv_crypt_hash_update_fn update;
    zv_crypt_hash_final_fn final;
    size_t digest_size;
};

/* Feeds data to a block function: whole blocks straight from the caller's
 * buffer, the head and tail through `buffer` (of `block_len` bytes), whose
 * fill `*buffered` tracks. */
void zv_crypt_hash_absorb(void *state, void (*process)(void *state, const uint8_t *block), uint8_t *buffer,
                          size_t *buffered, size_t block_len, const uint8_t *data, size_t len);

typedef struct zv_crypt_streebog_state {
    uint8_t buffer[64];
    uint64_t h[8];     /* least significant word first */
    uint64_t n[8];     /* processed length in bits */
    uint64_t sigma[8]; /* sum of the blocks */
    size_t buffered;
    bool is512;
} zv_crypt_streebog_state;

typedef struct zv_crypt_gosthash94_state {
    uint8_t h[32];
    uint8_t sigma[32];
    uint8_t buffer[32];
    uint64_t length; /* bytes */
    size_t buffered;
    const uint32_t (*sbox)[256]; /* the parameter set's expanded S-boxes, shared */
} zv_crypt_gosthash94_state;

void zv_crypt_streebog256_reset(void *state);
void zv_crypt_streebog512_reset(void *state);
void zv_crypt_streebog_update(void *state, const uint8_t *data, size_t len);
void zv_crypt_streebog256_final(void *state, uint8_t *out);
void zv_crypt_streebog512_final(void *state, uint8_t *out);

void zv_crypt_gosthash94_reset(void *state);
void zv_crypt_gosthash94_test_reset(void *state);
void zv_crypt_gosthash94_update(void *state, const uint8_t *data, size_t len);
void zv_crypt_gosthash94_final(void *state, uint8_t *out);

#ifdef __cplusplus
}
#endif

#endif

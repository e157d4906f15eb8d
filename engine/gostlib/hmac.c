/* HMAC (RFC 2104) over the GOST hashes. */
#include <stdbool.h>
#include <string.h>

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/zv_crypt_hash.h"
#include "engine/gostlib/zv_crypt_mac.h"

/* Room for the larger of the two block sizes, Streebog's 64 bytes. key_block and the pad buffer
   are sized by it, while block_size picks how much of them is used. */
#define HMAC_MAX_BLOCK 64u

/* keyed is set by a successful init and cleared by a successful final. While it is false, update
   is ignored and final is refused. */
struct zv_crypt_hmac {
    zv_crypt_ctx *ctx;
    zv_crypt_hash *hash;
    uint8_t key_block[HMAC_MAX_BLOCK]; /* key or its digest, zero-padded */
    size_t block_size;
    bool keyed;
};

static size_t block_size_of(uint32_t kind)
{
    /* GOST R 34.11-94 hashes 32-byte blocks; the Streebog kinds hash 64-byte blocks. */
    return kind == ZV_CRYPT_HASH_GOST94 || kind == ZV_CRYPT_HASH_GOST94_TEST ? 32 : 64;
}

zv_crypt_status zv_crypt_hmac_new(zv_crypt_ctx *ctx, uint32_t kind, zv_crypt_hmac **out)
{
    if (ctx == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    zv_crypt_hmac *h = zv_crypt_mem_alloc(ctx, sizeof(*h));
    if (h == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    /* Zeroing leaves keyed false and the key block empty until init. */
    memset(h, 0, sizeof(*h));
    zv_crypt_status status = zv_crypt_hash_new(ctx, kind, &h->hash);
    if (status != ZV_CRYPT_OK) {
        zv_crypt_mem_free(ctx, h);
        return status;
    }
    h->ctx = ctx;
    h->block_size = block_size_of(kind);
    *out = h;
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_hmac_copy(const zv_crypt_hmac *src, zv_crypt_hmac **dst)
{
    if (src == NULL || dst == NULL || *dst == src)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    zv_crypt_hmac *h = zv_crypt_mem_alloc(src->ctx, sizeof(*h));
    if (h == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    memcpy(h, src, sizeof(*h));
    /* Clears the pointer copied from src. Otherwise zv_crypt_hash_copy would see *dst equal to its
       source and refuse. */
    h->hash = NULL;
    zv_crypt_status status = zv_crypt_hash_copy(src->hash, &h->hash);
    if (status != ZV_CRYPT_OK) {
        /* The copied key block is wiped before the partial object is freed. */
        zv_crypt_wipe(h, sizeof(*h));
        zv_crypt_mem_free(src->ctx, h);
        return status;
    }
    *dst = h;
    return ZV_CRYPT_OK;
}

void zv_crypt_hmac_free(zv_crypt_hmac *h)
{
    if (h == NULL)
        return;
    zv_crypt_hash_free(h->hash);
    zv_crypt_wipe(h->key_block, sizeof(h->key_block));
    zv_crypt_mem_free(h->ctx, h);
}

uint32_t zv_crypt_hmac_kind(const zv_crypt_hmac *h)
{
    return h != NULL ? zv_crypt_hash_kind(h->hash) : 0;
}

/* Resets the hash and absorbs key block XOR pad over the block size. */
static void absorb_pad(zv_crypt_hmac *h, uint8_t pad)
{
    /* Only the first block_size bytes are XORed and absorbed, but the whole array is wiped. */
    uint8_t block[HMAC_MAX_BLOCK];
    for (size_t i = 0; i < h->block_size; i++)
        block[i] = h->key_block[i] ^ pad;
    /* Resetting discards whatever the hash held. This is how a fresh message starts, both after
       init and after the inner digest. */
    zv_crypt_hash_reset(h->hash);
    zv_crypt_hash_update(h->hash, block, h->block_size);
    zv_crypt_wipe(block, sizeof(block));
}

zv_crypt_status zv_crypt_hmac_init(zv_crypt_hmac *h, const uint8_t *key, size_t key_len)
{
    if (h == NULL || key == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (key_len == 0)
        return ZV_CRYPT_E_INVALID_LENGTH;

    /* Clears any previous key and supplies the zero padding for short keys. */
    memset(h->key_block, 0, sizeof(h->key_block));
    /* Keys longer than a block are replaced by their digest, and a key of exactly block_size bytes
       is used as is. Example: a 100-byte key for Streebog-256 becomes its 32-byte digest followed
       by 32 zeros. */
    if (key_len > h->block_size) {
        /* 64 bytes is room for any digest, so hash_final cannot fail on length here. */
        size_t len = sizeof(h->key_block);
        zv_crypt_status status = zv_crypt_hash_reset(h->hash);
        if (status != ZV_CRYPT_OK)
            return status;
        zv_crypt_hash_update(h->hash, key, key_len);
        status = zv_crypt_hash_final(h->hash, h->key_block, &len);
        if (status != ZV_CRYPT_OK)
            return status;
    } else {
        memcpy(h->key_block, key, key_len);
    }
    absorb_pad(h, 0x36);
    h->keyed = true;
    return ZV_CRYPT_OK;
}

void zv_crypt_hmac_update(zv_crypt_hmac *h, const uint8_t *data, size_t len)
{
    if (h == NULL || !h->keyed)
        return;
    zv_crypt_hash_update(h->hash, data, len);
}

zv_crypt_status zv_crypt_hmac_final(zv_crypt_hmac *h, uint8_t *out, size_t *len)
{
    if (h == NULL || len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!h->keyed)
        return ZV_CRYPT_E_NOT_INITIALIZED;
    size_t size = zv_crypt_hash_size(zv_crypt_hash_kind(h->hash));
    size_t room = *len;
    *len = size;
    if (out == NULL)
        return ZV_CRYPT_OK;
    /* Checked before the inner digest so that a short buffer leaves the
     * message intact for a retry. */
    if (room < size)
        return ZV_CRYPT_E_INVALID_LENGTH;

    /* Large enough for the 64-byte Streebog-512 digest. */
    uint8_t inner[64];
    size_t inner_len = sizeof(inner);
    zv_crypt_status status = zv_crypt_hash_final(h->hash, inner, &inner_len);
    if (status == ZV_CRYPT_OK) {
        /* The inner final zeroed the hash state. absorb_pad resets it and starts the outer hash
           with key XOR 0x5c. */
        absorb_pad(h, 0x5c);
        zv_crypt_hash_update(h->hash, inner, inner_len);
        status = zv_crypt_hash_final(h->hash, out, len);
    }
    zv_crypt_wipe(inner, sizeof(inner));
    /* Only success consumes the key, and another init is required before the next message. */
    if (status == ZV_CRYPT_OK)
        h->keyed = false;
    return status;
}

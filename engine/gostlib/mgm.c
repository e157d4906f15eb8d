/* MGM authenticated encryption as mode 6 of the cipher context: the set-up
 * and data function the cipher calls, and the two finals with tags.
 *
 * The state lives in the context's register: three 64-bit counters (total
 * bytes absorbed, associated data bytes, bytes pending), then the blocks Y,
 * Z, the tag accumulator and the pending ciphertext block, each 16 bytes
 * apart whatever the block size. The keystream segment uses the context's
 * ks / ks_used like the other stream modes. */
#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/kdf_internal.h"
#include "engine/gostlib/mgm_internal.h"
#include "engine/gostlib/zv_crypt_mgm.h"

#include <string.h>

enum {
    OFF_TOTAL = 0,
    OFF_AAD = 8,
    OFF_PENDING_LEN = 16,
    OFF_Y = 24,
    OFF_Z = 40,
    OFF_ACC = 56,
    OFF_PENDING = 72,
    MGM_STATE_END = 88,
    MAX_BLOCK = 16,
    MIN_TAG = 4,
};

_Static_assert(MGM_STATE_END <= ZV_CRYPT_CIPHER_REGISTER_SIZE, "MGM state must fit the register");

static uint64_t get_u64(const zv_crypt_cipher *c, size_t off)
{
    uint64_t v;
    memcpy(&v, c->reg + off, sizeof v);
    return v;
}

static void set_u64(zv_crypt_cipher *c, size_t off, uint64_t v)
{
    memcpy(c->reg + off, &v, sizeof v);
}

/* Most bytes of associated data plus text: 2^61 - 1 (n = 16), 2^29 - 1 (n = 8),
 * so that the lengths in bits fit the n/2-byte fields of the length block. */
static uint64_t length_limit(const zv_crypt_cipher *c)
{
    return c->n == 16 ? (UINT64_C(1) << 61) - 1 : (UINT64_C(1) << 29) - 1;
}

/* Increments the n/2-byte big-endian number at p. */
static void increment_half(uint8_t *p, size_t half)
{
    for (size_t i = half; i-- > 0;)
        if (++p[i] != 0)
            break;
}

/* accumulator ^= E_K(Z) x block; then the left half of Z is incremented. */
static void absorb(zv_crypt_cipher *c, const uint8_t *block)
{
    uint8_t h[MAX_BLOCK];
    uint8_t *z = c->reg + OFF_Z;
    uint8_t *acc = c->reg + OFF_ACC;
    c->encrypt_block(c, z, h);
    increment_half(z, c->n / 2);
    zv_crypt_mgm_gf_mul(h, block, h, c->n, c->ctx->has_clmul);
    for (size_t i = 0; i < c->n; i++)
        acc[i] ^= h[i];
    zv_crypt_wipe(h, sizeof h);
}

/* Adds ciphertext bytes to the pending block, absorbing each block it fills. */
static void absorb_text(zv_crypt_cipher *c, const uint8_t *data, size_t len)
{
    uint8_t *pending = c->reg + OFF_PENDING;
    size_t held = (size_t)get_u64(c, OFF_PENDING_LEN);
    while (len > 0) {
        size_t take = c->n - held;
        if (take > len)
            take = len;
        memcpy(pending + held, data, take);
        held += take;
        data += take;
        len -= take;
        if (held == c->n) {
            absorb(c, pending);
            held = 0;
        }
    }
    set_u64(c, OFF_PENDING_LEN, held);
}

/* XORs len bytes (at most what is left of the current segment) with the
 * keystream E_K(Y), starting a new segment when the last one is used up. */
static size_t xor_keystream(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    if (c->ks_used == 0 || c->ks_used >= c->n) {
        uint8_t *y = c->reg + OFF_Y;
        c->encrypt_block(c, y, c->ks);
        increment_half(y + c->n / 2, c->n / 2);
        c->ks_used = 0;
    }
    size_t take = c->n - c->ks_used;
    if (take > len)
        take = len;
    for (size_t i = 0; i < take; i++)
        out[i] = in[i] ^ c->ks[c->ks_used + i];
    c->ks_used += take;
    return take;
}

static zv_crypt_status mgm_encrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out,
                                   size_t len)
{
    set_u64(c, OFF_TOTAL, get_u64(c, OFF_TOTAL) + len);
    while (len > 0) {
        const size_t done = xor_keystream(c, in, out, len);
        absorb_text(c, out, done);
        in += done;
        out += done;
        len -= done;
    }
    return ZV_CRYPT_OK;
}

static zv_crypt_status mgm_decrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out,
                                   size_t len)
{
    set_u64(c, OFF_TOTAL, get_u64(c, OFF_TOTAL) + len);
    while (len > 0) {
        size_t take = c->n - (c->ks_used >= c->n ? 0 : c->ks_used);
        if (take > len)
            take = len;
        /* The ciphertext is absorbed before in-place decryption overwrites it. */
        absorb_text(c, in, take);
        xor_keystream(c, in, out, take);
        in += take;
        out += take;
        len -= take;
    }
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_mgm_setup(zv_crypt_cipher *c, const zv_crypt_cipher_params *params,
                                   bool decrypt)
{
    const size_t n = c->n;
    if (params->iv == NULL || params->iv_len != n || (params->iv[0] & 0x80) != 0)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (params->aad_len > length_limit(c) || (params->aad_len != 0 && params->aad == NULL))
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    memset(c->reg, 0, MGM_STATE_END);
    uint8_t block[MAX_BLOCK];
    memcpy(block, params->iv, n);
    c->encrypt_block(c, block, c->reg + OFF_Y);
    block[0] |= 0x80;
    c->encrypt_block(c, block, c->reg + OFF_Z);
    zv_crypt_wipe(block, sizeof block);

    set_u64(c, OFF_TOTAL, params->aad_len);
    set_u64(c, OFF_AAD, params->aad_len);
    /* All associated data now, the last block zero-padded, so the text
     * starts on a fresh block. */
    const uint8_t *aad = params->aad;
    uint64_t left = params->aad_len;
    for (; left >= n; left -= n, aad += n)
        absorb(c, aad);
    if (left > 0) {
        memset(block, 0, sizeof block);
        memcpy(block, aad, (size_t)left);
        absorb(c, block);
        zv_crypt_wipe(block, sizeof block);
    }
    c->ks_used = 0;
    c->mode_fn = decrypt ? mgm_decrypt : mgm_encrypt;
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_mgm_check_len(const zv_crypt_cipher *c, size_t len)
{
    const uint64_t total = get_u64(c, OFF_TOTAL);
    const uint64_t limit = length_limit(c);
    if (total > limit || (uint64_t)len > limit - total)
        return ZV_CRYPT_E_INVALID_LENGTH;
    return ZV_CRYPT_OK;
}

/* E_K(accumulator) after the pending block and the length block. */
static void compute_tag(zv_crypt_cipher *c, uint8_t *tag)
{
    const size_t n = c->n;
    const size_t half = n / 2;
    uint8_t *pending = c->reg + OFF_PENDING;
    const size_t held = (size_t)get_u64(c, OFF_PENDING_LEN);
    if (held > 0) {
        memset(pending + held, 0, n - held);
        absorb(c, pending);
        set_u64(c, OFF_PENDING_LEN, 0);
    }
    const uint64_t aad_bits = get_u64(c, OFF_AAD) * 8;
    const uint64_t text_bits = (get_u64(c, OFF_TOTAL) - get_u64(c, OFF_AAD)) * 8;
    uint8_t lengths[MAX_BLOCK];
    for (size_t i = 0; i < half; i++) {
        const size_t shift = 8 * (half - 1 - i);
        lengths[i] = shift < 64 ? (uint8_t)(aad_bits >> shift) : 0;
        lengths[half + i] = shift < 64 ? (uint8_t)(text_bits >> shift) : 0;
    }
    absorb(c, lengths);
    c->encrypt_block(c, c->reg + OFF_ACC, tag);
}

zv_crypt_status zv_crypt_cipher_aead_encrypt_final(zv_crypt_cipher *c, uint8_t *tag,
                                                   size_t *tag_len)
{
    if (c == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (c->state != ZV_CRYPT_STATE_ENCRYPT)
        return ZV_CRYPT_E_NOT_INITIALIZED;
    if (c->mode != ZV_CRYPT_MODE_MGM) {
        if (tag != NULL || tag_len != NULL)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        zv_crypt_cipher_encrypt_final(c);
        return ZV_CRYPT_OK;
    }
    if (tag_len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (tag == NULL) {
        *tag_len = c->n;
        return ZV_CRYPT_OK;
    }
    if (*tag_len < MIN_TAG) {
        *tag_len = c->n;
        return ZV_CRYPT_E_INVALID_LENGTH;
    }
    if (*tag_len > c->n)
        *tag_len = c->n;
    uint8_t full[MAX_BLOCK];
    compute_tag(c, full);
    memcpy(tag, full, *tag_len);
    zv_crypt_wipe(full, sizeof full);
    zv_crypt_wipe(c->reg, MGM_STATE_END);
    zv_crypt_cipher_encrypt_final(c);
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_cipher_aead_decrypt_final(zv_crypt_cipher *c, const uint8_t *tag,
                                                   size_t tag_len)
{
    if (c == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (c->state != ZV_CRYPT_STATE_DECRYPT)
        return ZV_CRYPT_E_NOT_INITIALIZED;
    if (c->mode != ZV_CRYPT_MODE_MGM) {
        if (tag != NULL || tag_len != 0)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        zv_crypt_cipher_decrypt_final(c);
        return ZV_CRYPT_OK;
    }
    if (tag == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (tag_len < MIN_TAG || tag_len > c->n)
        return ZV_CRYPT_E_INVALID_LENGTH;
    uint8_t full[MAX_BLOCK];
    compute_tag(c, full);
    const int differs = zv_crypt_kdf_memdiff(full, tag, tag_len);
    zv_crypt_wipe(full, sizeof full);
    zv_crypt_wipe(c->reg, MGM_STATE_END);
    zv_crypt_cipher_decrypt_final(c);
    return differs ? ZV_CRYPT_E_INVALID_SIGNATURE : ZV_CRYPT_OK;
}

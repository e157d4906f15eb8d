/* Block-cipher MACs on a cipher context keyed for MAC use: the GOST 28147-89
 * imitation insert with CryptoPro key meshing, OMAC of GOST R 34.13-2015 and
 * OMAC-ACPKM. The register holds the chaining value (and, for OMAC-ACPKM, the
 * section's K1 in its next n bytes); ks holds the pending block. */
#include <string.h>

#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/zv_crypt_mac.h"

/* Mode 1 clears the rekey hook after keying, so no section counting is done; mode 0 keeps the
   default. */
#define MAC_MODE_DEFAULT 0u
#define MAC_MODE_NO_REKEY 1u

/* Ignores the flag bit that is set once a GOST 28147-89 block is absorbed. */
static bool is_mac_state(const zv_crypt_cipher *c)
{
    return (c->state & ~ZV_CRYPT_STATE_MAC_FLAG) == ZV_CRYPT_STATE_MAC;
}

/* Section key and K1 of the next OMAC-ACPKM section: the next 32 + n bytes of
 * the CTR-ACPKM keystream of the nested context. */
static zv_crypt_status omac_acpkm_rekey(zv_crypt_cipher *c, bool mac_form)
{
    (void)mac_form;
    /* CTR-encrypting this zeroed buffer, and later the zeroed K1 slot, leaves raw keystream. */
    uint8_t key[ZV_CRYPT_CIPHER_KEY_SIZE] = {0};

    zv_crypt_status status = zv_crypt_cipher_encrypt_inplace(c->nested, key, sizeof(key));
    if (status == ZV_CRYPT_OK)
        status = c->set_key(c, key);
    zv_crypt_wipe(key, sizeof(key));
    if (status != ZV_CRYPT_OK)
        return status;
    /* kuz_set_key redraws masks only when rekey_count is a multiple of 8, so one draw covers eight
       section keys. */
    c->rekey_count++;
    memset(c->reg + c->n, 0, c->n);
    return zv_crypt_cipher_encrypt_inplace(c->nested, c->reg + c->n, c->n);
}

/* The nested context is made once and reused, keyed in CTR-ACPKM with an all-0xff IV of n / 2
   bytes; its first rekey runs here, so no block is absorbed under the master key. */
static zv_crypt_status omac_acpkm_setup(zv_crypt_cipher *c, const uint8_t *key,
                                        const zv_crypt_mac_params *params)
{
    if (c->nested == NULL) {
        zv_crypt_status status = zv_crypt_cipher_new(c->ctx, c->alg, &c->nested);
        if (status != ZV_CRYPT_OK)
            return status;
    }
    uint8_t iv[8];
    memset(iv, 0xff, sizeof(iv));
    zv_crypt_cipher_params ctr = {
        .mode = ZV_CRYPT_MODE_CTR,
        .rekey = ZV_CRYPT_REKEY_ACPKM,
        .section = params->acpkm_section,
        .iv = iv,
        .iv_len = c->n / 2,
    };
    zv_crypt_status status =
        zv_crypt_cipher_encrypt_init(c->nested, key, ZV_CRYPT_CIPHER_KEY_SIZE, &ctr);
    if (status != ZV_CRYPT_OK)
        return status;
    c->rekey = omac_acpkm_rekey;
    return omac_acpkm_rekey(c, true);
}

/* Parameter rules of the algorithm; 0 or 3. */
static zv_crypt_status check_params(const zv_crypt_cipher *c, const zv_crypt_mac_params *p)
{
    if (zv_crypt_alg_is_gost89(c->alg)) {
        if (p->mode != MAC_MODE_DEFAULT && p->mode != MAC_MODE_NO_REKEY)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        if (p->mode == MAC_MODE_DEFAULT && p->period != 0 && p->period != ZV_CRYPT_SECTION_GOST89)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        if (p->iv != NULL ? p->iv_len != 8 : p->iv_len != 0)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        return ZV_CRYPT_OK;
    }
    if (p->mode == ZV_CRYPT_MAC_OMAC_ACPKM) {
        /* With n = 16: acpkm_section 96 passes, 64 fails; period 0 passes. */
        if (p->acpkm_section == 0 || p->acpkm_section % (32 + c->n) != 0 || p->period % c->n != 0)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        return ZV_CRYPT_OK;
    }
    return p->mode == MAC_MODE_DEFAULT || p->mode == MAC_MODE_NO_REKEY ? ZV_CRYPT_OK
                                                                       : ZV_CRYPT_E_INVALID_ARGUMENT;
}

zv_crypt_status zv_crypt_mac_init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                                  const zv_crypt_mac_params *params)
{
    if (c == NULL || key == NULL || key_len != ZV_CRYPT_CIPHER_KEY_SIZE || params == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    zv_crypt_cipher_set_defaults(c);
    /* kuz_set_key then skips the L^-1 decryption keys, which a MAC never uses. */
    c->decrypt_keys = false;
    c->section_count = 0;
    c->rekey_count = 0;
    c->ks_used = 0;
    memset(c->reg, 0, sizeof(c->reg));
    memset(c->ks, 0, sizeof(c->ks));

    zv_crypt_status status = check_params(c, params);
    if (status != ZV_CRYPT_OK)
        return status;
    if (params->mode == ZV_CRYPT_MAC_OMAC_ACPKM) {
        status = omac_acpkm_setup(c, key, params);
    } else {
        if (zv_crypt_alg_is_gost89(c->alg) && params->iv != NULL)
            memcpy(c->reg, params->iv, 8);
        status = c->set_key(c, key);
    }
    if (status != ZV_CRYPT_OK)
        return status;

    /* Period 0 leaves c->section unchanged. */
    if (params->mode == MAC_MODE_NO_REKEY)
        c->rekey = NULL;
    else if (params->period != 0)
        c->section = params->period;
    c->state = ZV_CRYPT_STATE_MAC;
    return ZV_CRYPT_OK;
}

/* Absorbs one n-byte block. A due rekey runs before the block touches the
 * register, so a failing rekey leaves the chaining value as it was. */
static zv_crypt_status block_step(zv_crypt_cipher *c, const uint8_t *block)
{
    /* The rekey fires when the bytes counted under the current key equal section, before the
       block. Example, n = 16, section 32: blocks one and two count 16 and 32; block three rekeys
       and counts 16. */
    if (c->rekey != NULL) {
        if (c->section_count == c->section) {
            zv_crypt_status status = c->rekey(c, true);
            if (status != ZV_CRYPT_OK)
                return status;
            c->section_count = 0;
        }
        c->section_count += c->n;
    }
    for (size_t i = 0; i < c->n; i++)
        c->reg[i] ^= block[i];
    /* gost89_last_block tests this flag. */
    if (zv_crypt_alg_is_gost89(c->alg)) {
        c->state |= ZV_CRYPT_STATE_MAC_FLAG;
        zv_crypt_gost89_mac_rounds(c, c->reg, c->reg);
    } else {
        c->encrypt_block(c, c->reg, c->reg);
    }
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_mac_update(zv_crypt_cipher *c, const uint8_t *data, size_t len)
{
    if (c == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* Returns before the state check, so it succeeds even uninitialized. */
    if (len == 0)
        return ZV_CRYPT_OK;
    if (data == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!is_mac_state(c))
        return ZV_CRYPT_E_NOT_INITIALIZED;

    const size_t n = c->n;
    zv_crypt_status status;
    /* The last block of what has come so far always stays pending. */
    if (c->ks_used == n) {
        if ((status = block_step(c, c->ks)) != ZV_CRYPT_OK)
            return status;
        c->ks_used = 0;
    }
    /* If the data ends while topping up, the block stays pending, even when now full. */
    if (c->ks_used > 0) {
        size_t take = n - c->ks_used < len ? n - c->ks_used : len;
        memcpy(c->ks + c->ks_used, data, take);
        c->ks_used += take;
        data += take;
        len -= take;
        if (len == 0)
            return ZV_CRYPT_OK;
        if ((status = block_step(c, c->ks)) != ZV_CRYPT_OK)
            return status;
        c->ks_used = 0;
    }
    while (len > n) {
        /* The 64-bit ciphers: the blocks before the next key change in one
         * call, which prepares the round keys once for all of them. */
        size_t run = (len - 1) / n;
        if (n == 8 && run > 1) {
            if (c->rekey != NULL) {
                /* At the boundary room is 0 and block_step below rekeys. Example: section 1024,
                   count 1000, n = 8 gives 3. */
                uint64_t room = c->section > c->section_count ? (c->section - c->section_count) / n : 0;
                run = room < run ? (size_t)room : run;
            }
            if (run > 1) {
                if (zv_crypt_alg_is_gost89(c->alg))
                    c->state |= ZV_CRYPT_STATE_MAC_FLAG;
                zv_crypt_gost89_mac_blocks(c, data, run);
                if (c->rekey != NULL)
                    c->section_count += run * n;
                data += run * n;
                len -= run * n;
                continue;
            }
        }
        if ((status = block_step(c, data)) != ZV_CRYPT_OK)
            return status;
        data += n;
        len -= n;
    }
    /* len is 1 to n here: the loop stops at len <= n and always leaves a byte. */
    memcpy(c->ks, data, len);
    c->ks_used = len;
    return ZV_CRYPT_OK;
}

/* Subkey doubling of GOST R 34.13-2015: shift left as a big-endian number,
 * folding the carry back with B_64 or B_128. */
static void double_subkey(uint8_t *out, const uint8_t *in, size_t n)
{
    /* Works in place. Example, n = 16: in[0] = 0x80, rest zero, gives fifteen zeros and 0x87. */
    uint8_t carry = in[0] >> 7;
    for (size_t i = 0; i + 1 < n; i++)
        out[i] = (uint8_t)(in[i] << 1 | in[i + 1] >> 7);
    out[n - 1] = (uint8_t)(in[n - 1] << 1);
    out[n - 1] ^= carry ? (n == 16 ? 0x87 : 0x1b) : 0;
}

/* K1 is E(0) doubled, or with a rekey hook the section's K1 after the chaining value; a partial
   block gets 0x80 and zeros and K2 = double(K1), a full one K1. */
static zv_crypt_status omac_last_block(zv_crypt_cipher *c)
{
    const size_t n = c->n;
    uint8_t k1[16], subkey[16];

    if (c->rekey == NULL) {
        static const uint8_t zero[16];
        uint8_t r[16];
        c->encrypt_block(c, zero, r);
        double_subkey(k1, r, n);
        zv_crypt_wipe(r, sizeof(r));
    } else {
        /* Rekeys as block_step would, so K1 comes from the section whose key absorbs this block. */
        if (c->section_count == c->section) {
            zv_crypt_status status = c->rekey(c, true);
            if (status != ZV_CRYPT_OK)
                return status;
            c->section_count = 0;
        }
        memcpy(k1, c->reg + n, n);
    }
    /* An empty message also lands here and becomes 0x80 then zeros. */
    if (c->ks_used < n) {
        c->ks[c->ks_used] = 0x80;
        memset(c->ks + c->ks_used + 1, 0, n - c->ks_used - 1);
        double_subkey(subkey, k1, n);
    } else {
        memcpy(subkey, k1, n);
    }
    for (size_t i = 0; i < n; i++)
        c->ks[i] ^= subkey[i];
    c->ks_used = n;
    zv_crypt_wipe(k1, sizeof(k1));
    zv_crypt_wipe(subkey, sizeof(subkey));
    return ZV_CRYPT_OK;
}

static zv_crypt_status gost89_last_block(zv_crypt_cipher *c)
{
    memset(c->ks + c->ks_used, 0, c->n - c->ks_used);
    c->ks_used = c->n;
    /* The flag is clear only before any absorbed block; the zero-padded block goes in now and an
       all-zero block follows, e.g. 5 bytes become data plus three zeros, then eight zeros. */
    if (c->state & ZV_CRYPT_STATE_MAC_FLAG)
        return ZV_CRYPT_OK;
    /* A message of at most one block is authenticated over two. */
    zv_crypt_status status = block_step(c, c->ks);
    if (status != ZV_CRYPT_OK)
        return status;
    memset(c->ks, 0, c->n);
    return ZV_CRYPT_OK;
}

/* out NULL asks for the size; a larger *len is cut to n, a smaller one takes the tag's leading
   bytes. Success wipes the register and pending block and leaves the context idle. */
zv_crypt_status zv_crypt_mac_final(zv_crypt_cipher *c, uint8_t *out, size_t *len)
{
    if (c == NULL || len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!is_mac_state(c))
        return ZV_CRYPT_E_NOT_INITIALIZED;
    if (out == NULL) {
        *len = c->n;
        return ZV_CRYPT_OK;
    }
    if (*len == 0) {
        *len = c->n;
        return ZV_CRYPT_E_INVALID_LENGTH;
    }
    if (*len > c->n)
        *len = c->n;

    zv_crypt_status status =
        zv_crypt_alg_is_gost89(c->alg) ? gost89_last_block(c) : omac_last_block(c);
    if (status == ZV_CRYPT_OK)
        status = block_step(c, c->ks);
    if (status != ZV_CRYPT_OK)
        return status;
    /* The tag is the leading *len bytes of the last chaining value. */
    memcpy(out, c->reg, *len);
    zv_crypt_wipe(c->reg, sizeof(c->reg));
    zv_crypt_wipe(c->ks, sizeof(c->ks));
    c->ks_used = 0;
    c->state = ZV_CRYPT_STATE_IDLE;
    return ZV_CRYPT_OK;
}

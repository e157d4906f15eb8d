/* The cipher context record and the helpers that the MACs and MGM share with
 * the block ciphers. Internal to the library. */
#ifndef ZV_GOSTLIB_CIPHER_INTERNAL_H
#define ZV_GOSTLIB_CIPHER_INTERNAL_H

#include <stdbool.h>

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/zv_crypt_cipher.h"

#ifdef __cplusplus
extern "C" {
#endif

/* State byte values. */
#define ZV_CRYPT_STATE_IDLE 0u
#define ZV_CRYPT_STATE_ENCRYPT 3u
#define ZV_CRYPT_STATE_DECRYPT 5u
#define ZV_CRYPT_STATE_MAC 9u
#define ZV_CRYPT_STATE_MAC_FLAG 0x10u /* a GOST 28147-89 MAC has processed a block */

/* The modes use the first 64 bytes of the register; MGM may use all of it
 * (its counters and blocks need 88 bytes with a 16-byte block). */
#define ZV_CRYPT_CIPHER_REGISTER_SIZE 96u

/* Default section sizes. */
#define ZV_CRYPT_SECTION_GOST89 1024u
#define ZV_CRYPT_SECTION_MAGMA 1024u
#define ZV_CRYPT_SECTION_KUZNYECHIK 4096u

typedef void (*zv_crypt_block_fn)(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out);
/* Encrypts blocks independent blocks of n bytes each (the keystream of the
 * counter modes), several at a time where the algorithm can. */
typedef void (*zv_crypt_blocks_fn)(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks);
/* Keys the schedule with a 32-byte key; draws fresh masks from the library
 * context's generator when the rekey counter is a multiple of 8. */
typedef zv_crypt_status (*zv_crypt_set_key_fn)(zv_crypt_cipher *c, const uint8_t *key);
typedef void (*zv_crypt_wipe_key_fn)(zv_crypt_cipher *c);
/* Processes len bytes (no rekeying inside; the caller cuts at section ends). */
typedef zv_crypt_status (*zv_crypt_mode_fn)(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len);
/* Changes the key at a section end; the MAC form leaves the register alone.
 * Increments the rekey counter after its set-key. */
typedef zv_crypt_status (*zv_crypt_rekey_fn)(zv_crypt_cipher *c, bool mac_form);

struct zv_crypt_cipher {
    uint8_t reg[ZV_CRYPT_CIPHER_REGISTER_SIZE];
    zv_crypt_block_fn encrypt_block;
    zv_crypt_block_fn decrypt_block;
    zv_crypt_blocks_fn encrypt_blocks;
    zv_crypt_set_key_fn set_key;
    zv_crypt_wipe_key_fn wipe_key;
    void *schedule; /* separately allocated; schedule_size bytes */
    size_t schedule_size;
    zv_crypt_mode_fn mode_fn;
    zv_crypt_rekey_fn rekey;
    uint8_t ks[16];   /* keystream segment (MAC: the pending block) */
    size_t ks_used;   /* bytes of ks used (MAC: bytes buffered); 0 = no segment pending */
    size_t n;         /* block size */
    size_t s;         /* segment size */
    size_t reg_tail;  /* register length minus the shift of one step */
    uint64_t section;
    uint64_t section_count;
    uint64_t rekey_count;
    uint8_t state;
    uint32_t alg;
    zv_crypt_ctx *ctx;
    zv_crypt_cipher *nested; /* OMAC-ACPKM key generator */
    uint32_t mode;           /* ZV_CRYPT_MODE_* chosen at init */
    bool decrypt_keys;       /* the schedule needs Kuznyechik's inverse round keys (ECB, CBC decryption) */
};

bool zv_crypt_alg_is_gost89(uint32_t alg);

/* Mode set-up step shared with the MAC init: segment = n, no rekey function,
 * the algorithm's default section (with key meshing for GOST 28147-89). */
void zv_crypt_cipher_set_defaults(zv_crypt_cipher *c);

/* Mode set-up of the inits after keying (register, mode function, rekey
 * rule, state); 3 or 14 on refusal. */
zv_crypt_status zv_crypt_cipher_setup_mode(zv_crypt_cipher *c, const zv_crypt_cipher_params *params, bool decrypt);
/* Runs the mode function over len bytes, rekeying at every section end. */
zv_crypt_status zv_crypt_cipher_process(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len);

/* Rekey functions a context can install. */
zv_crypt_status zv_crypt_cipher_rekey_meshing(zv_crypt_cipher *c, bool mac_form);
zv_crypt_status zv_crypt_cipher_rekey_acpkm(zv_crypt_cipher *c, bool mac_form);

/* The 16-round MAC transformation of GOST 28147-89 (keys K0..K7 twice) on
 * the masked schedule; in and out may be the same 8 bytes. */
void zv_crypt_gost89_mac_rounds(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out);
/* register = step(register ^ block) for blocks 8-byte blocks in turn, with
 * the round keys prepared once: the 16-round MAC transformation for GOST
 * 28147-89, encryption for Magma (OMAC). */
void zv_crypt_gost89_mac_blocks(zv_crypt_cipher *c, const uint8_t *data, size_t blocks);

/* Decrypts independent 8-byte blocks of a 64-bit cipher side by side (the
 * key meshing constant's four blocks). */
void zv_crypt_gost89_decrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks);
/* CFB of the 64-bit ciphers over whole blocks with an 8-byte register and
 * 8-byte segments, the round keys prepared once; in may be out. */
void zv_crypt_gost89_cfb_blocks(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks, bool decrypt);

/* MGM lives in its own file and library; the cipher reaches it through these
 * two calls. When they are not linked in, mode 6 is refused with 14.
 * Set-up (mode 6 of the mode set-up): installs c->mode_fn and fills the
 * register; decrypt selects the decrypting variant. */
zv_crypt_status zv_crypt_mgm_setup(zv_crypt_cipher *c, const zv_crypt_cipher_params *params, bool decrypt);
/* Length rule of the MGM data calls: 0 or 7. */
zv_crypt_status zv_crypt_mgm_check_len(const zv_crypt_cipher *c, size_t len);

/* The round tables of a GOST 28147-89 S-box set: table j maps byte j of the
 * round input, rotation by 11 folded in. */
void zv_crypt_gost89_expand(uint32_t tables[4][256], const uint8_t sbox[8][16]);

/* Algorithm bindings used by zv_crypt_cipher_new. */
zv_crypt_status zv_crypt_gost89_bind(zv_crypt_cipher *c);
zv_crypt_status zv_crypt_kuz_bind(zv_crypt_cipher *c);

#ifdef __cplusplus
}
#endif

#endif

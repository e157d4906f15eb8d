/* Key wraps of the GOST key transports. Derived keys never outlive a call:
 * they are overwritten with random bytes before returning. */
#include "engine/orig/gost_pmeth_wraps.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include "engine/crypt_holder.h"
#include "engine/engine_errors.h"
#include "engine/util/lookups.h"

/* Overwrites the buffer with random bytes. If the RNG fails, it zeroes the buffer instead, so key
   bytes are never left in it either way. */
static void scrub(void *buf, size_t len)
{
    if (RAND_bytes(buf, (int)len) != 1)
        OPENSSL_cleanse(buf, len);
}

/* The derive input {peer key, UKM}; 0 when either does not fit. */
static int make_input(zv_eng_derive_input *input, const unsigned char *peer, size_t peer_len,
                      const unsigned char *ukm, size_t ukm_len)
{
    /* Zeroing first means the unused tails of pub and ukm, and both lengths, are zero even if a
       check below returns early. */
    memset(input, 0, sizeof(*input));
    /* A NULL or oversized peer key raises an internal error, while a bad UKM raises its own length
       error. A zero length with a non-NULL pointer passes both checks. */
    if (peer == NULL || peer_len > sizeof(input->pub)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    if (ukm == NULL || ukm_len > sizeof(input->ukm)) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    memcpy(input->pub, peer, peer_len);
    input->pub_len = peer_len;
    memcpy(input->ukm, ukm, ukm_len);
    input->ukm_len = ukm_len;
    return 1;
}

/* KEK = VKO of the own key and the peer key, 32 bytes. */
static int vko_kek(const zv_eng_ec_key *object, const unsigned char *peer, size_t peer_len,
                   const unsigned char *ukm, size_t ukm_len, unsigned char kek[32])
{
    zv_eng_derive_input input;
    if (!make_input(&input, peer, peer_len, ukm, ukm_len))
        return 0;
    /* A key with no rec, or whose ops table has no derive_vko, fails the same way as a failed
       derivation. The derivation writes exactly 32 bytes into kek. */
    if (object->rec == NULL || object->ops->derive_vko == NULL ||
        !object->ops->derive_vko(object, &input, kek, 32)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

/* KEG keys (k_mac || k_enc), 64 bytes; the UKM must be 32 bytes. */
static int keg_keys(const zv_eng_ec_key *object, const unsigned char *peer, size_t peer_len,
                    const unsigned char *ukm, size_t ukm_len, unsigned char keys[64])
{
    /* This peer-size check runs before the UKM check, so an oversized peer reports an internal
       error even when the UKM length is also wrong. */
    if (peer_len > sizeof(((zv_eng_derive_input *)0)->pub)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    /* KEG needs exactly 32 UKM bytes, stricter than make_input's upper bound. Both KExp15 paths
       read the IV at ukm + 24, and this check guarantees the 8 bytes they may need. */
    if (ukm_len != 32) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    zv_eng_derive_input input;
    if (!make_input(&input, peer, peer_len, ukm, ukm_len))
        return 0;
    if (object->rec == NULL || object->ops->derive_keg == NULL ||
        !object->ops->derive_keg(object, &input, keys, 64)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

/* Magma uses a 4-byte IV and any other alg value an 8-byte one. With a 32-byte UKM, Magma reads
   ukm[24..27] and the other case reads ukm[24..31]. */
static size_t kexp_iv_len(int alg)
{
    return alg == (int)ZV_CRYPT_ALG_MAGMA ? 4 : 8;
}

int zv_eng_encrypt_key_4357(const zv_eng_ec_key *object, int sbox_nid, const unsigned char *peer,
                            size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                            const unsigned char *cek, size_t cek_len, unsigned char *mac_out,
                            size_t mac_len, unsigned char *enc_out, size_t enc_len)
{
    /* Both outputs are checked before the VKO step, so no KEK is derived for a call that could not
       deliver a result. */
    if (enc_out == NULL || mac_out == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    unsigned char kek[32];
    if (!vko_kek(object, peer, peer_len, ukm, ukm_len, kek))
        return 0;
    zv_crypt_wrapped_key wrapped;
    memset(&wrapped, 0, sizeof(wrapped));
    /* The wrap cipher comes from the parameter-set NID through the engine's lookup. The UKM goes
       into the wrap alongside the KEK. */
    const zv_crypt_status st = zv_crypt_cryptopro_wrap(
        zv_eng_get0_crypt(), (uint32_t)zv_eng_cipher_paramset_to_alg((unsigned)sbox_nid), kek,
        sizeof(kek), cek, cek_len, ukm, ukm_len, &wrapped);
    int ok = 0;
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
    } else {
        /* Each copy is capped at the field size. A larger enc_len or mac_len leaves the tail of
           the caller's buffer unwritten, and a smaller one truncates. */
        memcpy(enc_out, wrapped.key, enc_len < sizeof(wrapped.key) ? enc_len : sizeof(wrapped.key));
        memcpy(mac_out, wrapped.imit,
               mac_len < sizeof(wrapped.imit) ? mac_len : sizeof(wrapped.imit));
        ok = 1;
    }
    /* The KEK is scrubbed and the wrapped struct cleansed on both success and failure, since the
       struct still holds the encrypted key and its IMIT. */
    scrub(kek, sizeof(kek));
    OPENSSL_cleanse(&wrapped, sizeof(wrapped));
    return ok;
}

int zv_eng_decrypt_key_4357(const zv_eng_ec_key *object, int sbox_nid, const unsigned char *peer,
                            size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                            const unsigned char *mac, const unsigned char *enc_key,
                            unsigned char *out, size_t out_len)
{
    /* The unwrapped content key is always exactly 32 bytes, so any other out_len is rejected
       before any derivation. */
    if (out_len != 32) {
        ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
        return 0;
    }
    zv_crypt_wrapped_key wrapped;
    memset(&wrapped, 0, sizeof(wrapped));
    /* The UKM size is checked against the struct field before the VKO step, so no KEK is derived
       for a UKM that could not be stored. */
    if (ukm_len > sizeof(wrapped.ukm)) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    unsigned char kek[32];
    if (!vko_kek(object, peer, peer_len, ukm, ukm_len, kek))
        return 0;
    memcpy(wrapped.ukm, ukm, ukm_len);
    wrapped.ukm_len = ukm_len;
    /* Exactly sizeof(wrapped.key) bytes are read from enc_key and sizeof(wrapped.imit) from mac,
       so the caller's buffers must be at least that long. */
    memcpy(wrapped.key, enc_key, sizeof(wrapped.key));
    memcpy(wrapped.imit, mac, sizeof(wrapped.imit));
    const zv_crypt_status st = zv_crypt_cryptopro_unwrap(
        zv_eng_get0_crypt(), (uint32_t)zv_eng_cipher_paramset_to_alg((unsigned)sbox_nid), kek,
        sizeof(kek), &wrapped, out, out_len);
    /* Failure is raised but cleanup still runs, and the return value comes from st afterwards. */
    if (st != ZV_CRYPT_OK)
        ZV_ENG_RAISE_CRYPT(st);
    scrub(kek, sizeof(kek));
    OPENSSL_cleanse(&wrapped, sizeof(wrapped));
    return st == ZV_CRYPT_OK;
}

int zv_eng_encrypt_key_kexp15(const zv_eng_ec_key *object, int alg, const unsigned char *peer,
                              size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                              const unsigned char *cek, size_t cek_len, unsigned char *out,
                              size_t *out_len)
{
    /* Zero-initialised so that a length query, which skips derivation, passes defined key bytes to
       the export. */
    unsigned char keys[64] = {0};
    /* With out NULL, object, peer and ukm are never read, so a size query may pass a NULL UKM. */
    if (out != NULL && !keg_keys(object, peer, peer_len, ukm, ukm_len, keys))
        return 0;
    /* A length query runs with zero keys and needs no UKM. */
    static const unsigned char no_iv[8] = {0};
    /* On a real export the IV starts at UKM byte 24, with its length from kexp_iv_len. keg_keys
       has already enforced 32 UKM bytes, so up to 8 are available. */
    const unsigned char *iv = out != NULL ? ukm + 24 : no_iv;
    const zv_crypt_status st =
        zv_crypt_kexp15(zv_eng_get0_crypt(), (uint32_t)alg, keys, 32, keys + 32, 32, cek, cek_len,
                        iv, kexp_iv_len(alg), out, out_len);
    if (st != ZV_CRYPT_OK)
        ZV_ENG_RAISE_CRYPT(st);
    /* The keys are scrubbed on every path past derivation, including the length query where they
       were only zeros. */
    scrub(keys, sizeof(keys));
    return st == ZV_CRYPT_OK;
}

int zv_eng_decrypt_key_kimp15(const zv_eng_ec_key *object, int alg, const unsigned char *peer,
                              size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                              const unsigned char *exp, size_t exp_len, unsigned char *out,
                              size_t out_len)
{
    unsigned char keys[64];
    /* Unlike export, import has no length-query mode: it always derives and always reads the IV
       from ukm + 24. */
    if (!keg_keys(object, peer, peer_len, ukm, ukm_len, keys))
        return 0;
    const zv_crypt_status st =
        zv_crypt_kimp15(zv_eng_get0_crypt(), (uint32_t)alg, keys, 32, keys + 32, 32, exp, exp_len,
                        ukm + 24, kexp_iv_len(alg), out, out_len);
    if (st != ZV_CRYPT_OK)
        ZV_ENG_RAISE_CRYPT(st);
    scrub(keys, sizeof(keys));
    return st == ZV_CRYPT_OK;
}

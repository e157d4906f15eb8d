/*
 * Implements the software GOST EC key. Its ops table starts from the generic EC key table,
 * overrides release, signing and both derivations, and adds generation and public- and private-key
 * setters in slots 6 to 8. zv_eng_soft_ec_key_create attaches a key object to a new EC_KEY.
 * Callers that need the extra slots go through zv_eng_soft_ec_key_ops_of, which accepts only
 * objects carrying this exact table. Signing and derivation run on the library key, reversing the
 * signature and the KEG UKM. Generation and setting the private key store it in both the library
 * key and the OpenSSL key.
 */
#include "engine/soft/ec_key.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>

#include "engine/crypt_holder.h"
#include "engine/crypto/ec.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

static void soft_fill(zv_eng_soft_ec_key_ops *t)
{
    zv_eng_ec_key_fill_ops(&t->base);
    /* Nine slots: the inherited base slots plus generate, set_pub_key and set_priv_key. */
    t->base.slot_count = 9;
    t->base.release = zv_eng_soft_ec_key_release;
    t->base.sign = zv_eng_soft_ec_key_sign;
    t->base.derive_keg = zv_eng_soft_ec_key_derive_keg;
    t->base.derive_vko = ec_key_derive_vko;
    t->generate = zv_eng_soft_ec_key_generate;
    t->set_pub_key = zv_eng_soft_ec_key_set_pub_key;
    t->set_priv_key = zv_eng_soft_ec_key_set_priv_key;
}

ZV_ENG_TABLE_GETTER(zv_eng_soft_ec_key_get_ops, zv_eng_soft_ec_key_ops, soft_fill)

const zv_eng_soft_ec_key_ops *zv_eng_soft_ec_key_ops_of(const zv_eng_ec_key *object)
{
    const zv_eng_soft_ec_key_ops *soft = zv_eng_soft_ec_key_get_ops();
    /* Table addresses are compared, so a key with any other table is rejected, even one filled the
       same way. */
    if (object == NULL || object->rec == NULL || soft == NULL || object->ops != &soft->base) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return NULL;
    }
    return soft;
}

zv_eng_ec_key zv_eng_soft_ec_key_new(EC_KEY *key, int nid, int paramset_nid)
{
    const zv_eng_soft_ec_key_ops *ops = zv_eng_soft_ec_key_get_ops();
    return zv_eng_ec_key_new_with_ops(ops != NULL ? &ops->base : NULL, key, nid, paramset_nid);
}

EC_KEY *zv_eng_soft_ec_key_create(int nid, int paramset_nid)
{
    EC_KEY *key = zv_eng_new_ec_key();
    if (key == NULL)
        return NULL;
    zv_eng_ec_key object = zv_eng_soft_ec_key_new(key, nid, paramset_nid);
    if (object.rec == NULL) {
        EC_KEY_free(key);
        return NULL;
    }
    /* If attaching fails, the object is released through its own slot and the key is freed before
       NULL is returned. */
    if (!zv_eng_set0_ec_key(key, object)) {
        object.ops->release(&object);
        EC_KEY_free(key);
        return NULL;
    }
    return key;
}

void zv_eng_soft_ec_key_release(zv_eng_ec_key *self)
{
    zv_eng_ec_key_release(self);
}

int zv_eng_soft_ec_key_sign(const zv_eng_ec_key *self, const unsigned char *tbs, size_t tbs_len,
                            unsigned char *sig, size_t *sig_len)
{
    const zv_crypt_status status = zv_crypt_ec_sign(self->rec->lib_key, tbs, tbs_len, sig, sig_len);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        return 0;
    }
    /* A NULL sig is a length query, so only real output is reversed. */
    if (sig == NULL)
        return 1;
    /* Reverses the signature in place. For bytes a b c d, i=0 and j=4 swap positions 0 and 3, i=1
       and j=3 swap 1 and 2, then i+1<j fails. An odd middle byte stays put. */
    for (size_t i = 0, j = *sig_len; i + 1 < j; ++i, --j) {
        const unsigned char t = sig[i];
        sig[i] = sig[j - 1];
        sig[j - 1] = t;
    }
    return 1;
}

int ec_key_derive_vko(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                      size_t out_len)
{
    uint32_t kind;
    /* GOST 2001 keys use the GOST94 hash kind, and both 2012 sizes use Streebog-256. */
    switch (self->rec->nid) {
    case NID_id_GostR3410_2001: kind = ZV_CRYPT_HASH_GOST94; break;
    case NID_id_GostR3410_2012_256:
    case NID_id_GostR3410_2012_512: kind = ZV_CRYPT_HASH_STREEBOG256; break;
    default:
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    /* The UKM must be exactly 8 bytes, and only those 8 are passed on. */
    if (input->ukm_len != 8) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    size_t produced = out_len;
    const zv_crypt_status status = zv_crypt_ec_vko(kind, self->rec->lib_key, input->pub, (size_t)input->pub_len,
                                                   input->ukm, 8, out, &produced);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        return 0;
    }
    /* A result of any other length is wiped and rejected, so a short result never passes as a key. */
    if (produced != out_len) {
        OPENSSL_cleanse(out, produced);
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEK_LEN);
        return 0;
    }
    return 1;
}

int zv_eng_soft_ec_key_derive_keg(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                                  size_t out_len)
{
    uint32_t kind;
    size_t vko_len, min_ukm;
    switch (self->rec->nid) {
    /* 256-bit keys give a 32-byte VKO result and need 24 UKM bytes: 16 for VKO and 8 for the KDF
       label. 512-bit keys give 64 bytes and need only 16. */
    case NID_id_GostR3410_2012_256: kind = ZV_CRYPT_HASH_STREEBOG256; vko_len = 32; min_ukm = 24; break;
    case NID_id_GostR3410_2012_512: kind = ZV_CRYPT_HASH_STREEBOG512; vko_len = 64; min_ukm = 16; break;
    default:
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    if (out_len != 64) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEK_LEN);
        return 0;
    }
    /* The upper bound keeps the reads of input->ukm within its array. */
    if (input->ukm_len < min_ukm || input->ukm_len > sizeof(input->ukm)) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    unsigned char ukm[16];
    /* The first 16 UKM bytes go to VKO in reverse order, so input byte 15 comes first and byte 0
       last. */
    for (size_t i = 0; i < 16; ++i)
        ukm[i] = input->ukm[15 - i];
    unsigned char vko[64];
    size_t produced = vko_len;
    int ok = 0;
    zv_crypt_status status = zv_crypt_ec_vko(kind, self->rec->lib_key, input->pub, (size_t)input->pub_len, ukm,
                                             sizeof(ukm), vko, &produced);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        goto end;
    }
    /* A 64-byte VKO result is already the full output, so no KDF step follows. */
    if (vko_len == 64) {
        memcpy(out, vko, 64);
        ok = 1;
        goto end;
    }
    /* The label is "kdf tree" with its zero byte (9 bytes), followed by UKM bytes 16 to 23, 17
       bytes in all. */
    unsigned char label[17] = {'k', 'd', 'f', ' ', 't', 'r', 'e', 'e', 0};
    memcpy(label + 9, input->ukm + 16, 8);
    status = zv_crypt_kdf_tree(zv_eng_get0_crypt(), vko, 32, label, sizeof(label), 1, 64, 0, 64, out);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        goto end;
    }
    ok = 1;
end:
    /* The shared secret must not stay on the stack. */
    if (RAND_bytes(vko, sizeof(vko)) != 1)
        OPENSSL_cleanse(vko, sizeof(vko));
    return ok;
}

/* Sets d on the OpenSSL key and its public point from the library key. */
static int set_ossl_key_pair(const zv_eng_ec_key *self, const BIGNUM *d)
{
    if (!EC_KEY_set_private_key(self->rec->key, d)) {
        ZV_ENG_RAISE(ERR_R_EC_LIB);
        return 0;
    }
    return zv_eng_set_ossl_pub_key_from_crypt(self->rec->key, self->rec->lib_key);
}

int zv_eng_soft_ec_key_generate(const zv_eng_ec_key *self)
{
    zv_crypt_ec_key *lib_key = self->rec->lib_key;
    const zv_crypt_status status = zv_crypt_ec_generate(lib_key);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        return 0;
    }
    size_t len = 0;
    /* The private bytes are read as a little-endian number, and the buffer is cleared before the
       conversion result is checked. */
    unsigned char *buf = zv_eng_crypt_key_bytes(lib_key, true, &len);
    if (buf == NULL)
        return 0;
    BIGNUM *d = BN_lebin2bn(buf, (int)len, NULL);
    OPENSSL_clear_free(buf, len);
    if (d == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    const int ok = set_ossl_key_pair(self, d);
    BN_clear_free(d);
    return ok;
}

int zv_eng_soft_ec_key_set_pub_key(const zv_eng_ec_key *self, const unsigned char *bytes, size_t len)
{
    return zv_eng_ec_key_set_pub_key(self, bytes, len);
}

int zv_eng_soft_ec_key_set_priv_key(const zv_eng_ec_key *self, const BIGNUM *d)
{
    zv_crypt_ec_key *lib_key = self->rec->lib_key;
    /* A zero size still gets a one-byte buffer, so the malloc and the final clear_free use
       matching sizes. */
    const size_t n = zv_crypt_ec_private_size(zv_crypt_ec_key_curve(lib_key));
    unsigned char *buf = OPENSSL_malloc(n > 0 ? n : 1);
    if (buf == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    int ok = 0;
    /* BN_bn2lebinpad writes d little-endian, zero-padded to n bytes, and returns -1 when d needs
       more. With n 32, a 33-byte d is rejected as wrong_key_len. */
    if (n == 0 || BN_bn2lebinpad(d, buf, (int)n) < 0) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY_LEN);
        goto end;
    }
    /* Only the private part is set on the library key; set_ossl_key_pair then takes the OpenSSL
       public point from it. */
    const zv_crypt_status status = zv_crypt_ec_key_set(lib_key, NULL, 0, buf, n, 0);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        goto end;
    }
    ok = set_ossl_key_pair(self, d);
end:
    OPENSSL_clear_free(buf, n > 0 ? n : 1);
    return ok;
}

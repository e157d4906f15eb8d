/* Rekeying of the cipher contexts: CryptoPro key meshing for GOST 28147-89
 * and ACPKM for CTR, applied at every section end. */
#include <string.h>

#include "engine/gostlib/cipher_internal.h"

/* The published 32-byte key meshing constant. */
static const uint8_t kMeshingConstant[32] = {
    0x69, 0x00, 0x72, 0x22, 0x64, 0xC9, 0x04, 0x23, 0x8D, 0x3A, 0xDB, 0x96, 0x46, 0xE9, 0x2A, 0xC4,
    0x18, 0xFE, 0xAC, 0x94, 0x00, 0xED, 0x07, 0x12, 0xC0, 0x86, 0xDC, 0xC2, 0xEF, 0x4C, 0xA9, 0x2B,
};

void zv_crypt_cipher_set_defaults(zv_crypt_cipher *c)
{
    c->s = c->n;
    c->rekey = NULL;
    if (zv_crypt_alg_is_gost89(c->alg)) {
        c->section = ZV_CRYPT_SECTION_GOST89;
        c->rekey = zv_crypt_cipher_rekey_meshing;
    } else if (c->alg == ZV_CRYPT_ALG_MAGMA) {
        c->section = ZV_CRYPT_SECTION_MAGMA;
    } else {
        c->section = ZV_CRYPT_SECTION_KUZNYECHIK;
    }
}

static zv_crypt_status install_key(zv_crypt_cipher *c, uint8_t *key)
{
    zv_crypt_status st = c->set_key(c, key);
    zv_crypt_wipe(key, ZV_CRYPT_CIPHER_KEY_SIZE);
    if (st != ZV_CRYPT_OK)
        return st;
    c->rekey_count++;
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_cipher_rekey_meshing(zv_crypt_cipher *c, bool mac_form)
{
    uint8_t key[ZV_CRYPT_CIPHER_KEY_SIZE];
    /* Only GOST 28147-89 meshes; its four blocks go side by side. */
    zv_crypt_gost89_decrypt_blocks(c, kMeshingConstant, key, sizeof key / 8);
    zv_crypt_status st = install_key(c, key);
    if (st != ZV_CRYPT_OK)
        return st;
    if (!mac_form)
        c->encrypt_block(c, c->reg, c->reg);
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_cipher_rekey_acpkm(zv_crypt_cipher *c, bool mac_form)
{
    (void)mac_form;
    uint8_t d[ZV_CRYPT_CIPHER_KEY_SIZE], key[ZV_CRYPT_CIPHER_KEY_SIZE];
    for (size_t i = 0; i < sizeof d; i++)
        d[i] = (uint8_t)(0x80 + i);
    /* Independent blocks: side by side. */
    c->encrypt_blocks(c, d, key, sizeof key / c->n);
    return install_key(c, key);
}

zv_crypt_status zv_crypt_cipher_process(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    if (c->rekey == NULL)
        return c->mode_fn(c, in, out, len);
    for (;;) {
        /* A rekey that failed earlier left the count at the section end. */
        if (c->section_count >= c->section) {
            zv_crypt_status st = c->rekey(c, false);
            if (st != ZV_CRYPT_OK)
                return st;
            c->section_count = 0;
        }
        if (len == 0)
            return ZV_CRYPT_OK;
        uint64_t room = c->section - c->section_count;
        size_t chunk = len < room ? len : (size_t)room;
        zv_crypt_status st = c->mode_fn(c, in, out, chunk);
        if (st != ZV_CRYPT_OK)
            return st;
        c->section_count += chunk;
        in += chunk;
        out += chunk;
        len -= chunk;
    }
}

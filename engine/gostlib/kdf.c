/* KDF_TREE_GOSTR3411_2012_256 and KDF_GOSTR3411_2012_256 over HMAC-Streebog-256,
 * and the KEK of the 2012 key export built on them. */
#include "engine/gostlib/kdf_internal.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

/* Output bytes of one HMAC-Streebog-256 call, the unit in which output is produced. */
enum { KDF_BLOCK = 32 };

/* Every byte pair is XORed and ORed into one accumulator with no early exit. The result is 1 on
   any difference and 0 otherwise. */
int zv_crypt_kdf_memdiff(const uint8_t *a, const uint8_t *b, size_t len)
{
    uint8_t diff = 0;
    for (size_t i = 0; i < len; i++)
        diff |= (uint8_t)(a[i] ^ b[i]);
    return diff != 0;
}

/* Writes v big-endian into exactly n bytes of out. */
static void put_be(uint8_t *out, uint64_t v, size_t n)
{
    /* Keeps only the low n bytes of v. Example: v = 0x0102 with n = 2 gives 01 02. */
    for (size_t i = 0; i < n; i++)
        out[n - 1 - i] = (uint8_t)(v >> (8 * i));
}

/* Bytes needed for v, at least one. */
static size_t be_len(uint64_t v)
{
    /* Counts bytes up to the highest non-zero one, capped at 8: 0 and 255 need 1 byte, 256 needs
       2. */
    size_t n = 1;
    while (n < 8 && (v >> (8 * n)) != 0)
        n++;
    return n;
}

zv_crypt_status zv_crypt_kdf_tree_with(zv_crypt_hmac *hmac, const uint8_t *key, size_t key_len,
                                       const uint8_t *label, size_t label_len, unsigned int r,
                                       size_t total_len, size_t offset, size_t out_len,
                                       uint8_t *out)
{
    uint8_t counter[4];
    uint8_t bits[8];
    /* The length field L is the total output in bits, in its minimal big-endian form: 32 bytes
       give 256 bits, written as the two bytes 01 00. */
    const size_t bits_len = be_len((uint64_t)total_len * 8);
    put_be(bits, (uint64_t)total_len * 8, bits_len);

    uint8_t block[KDF_BLOCK];
    zv_crypt_status st = ZV_CRYPT_OK;
    /* Block counters start at 1, and offset selects the first block and how much of it to drop.
       Example: offset 40 starts at counter 2 and skips 8 bytes. */
    uint64_t i = offset / KDF_BLOCK + 1;
    size_t skip = offset % KDF_BLOCK;
    size_t done = 0;
    while (done < out_len) {
        /* hmac_final clears the keyed flag, so the HMAC is keyed again for every block. */
        st = zv_crypt_hmac_init(hmac, key, key_len);
        if (st != ZV_CRYPT_OK)
            break;
        put_be(counter, i, r);
        zv_crypt_hmac_update(hmac, counter, r);
        zv_crypt_hmac_update(hmac, label, label_len);
        zv_crypt_hmac_update(hmac, bits, bits_len);
        size_t len = sizeof block;
        st = zv_crypt_hmac_final(hmac, block, &len);
        if (st != ZV_CRYPT_OK)
            break;
        /* Only the first block loses skip bytes, and the last one is cut to what out still needs. */
        size_t take = KDF_BLOCK - skip;
        if (take > out_len - done)
            take = out_len - done;
        memcpy(out + done, block + skip, take);
        done += take;
        skip = 0;
        i++;
    }
    zv_crypt_wipe(block, sizeof block);
    return st;
}

zv_crypt_status zv_crypt_kdf_tree(zv_crypt_ctx *ctx, const uint8_t *key, size_t key_len,
                                  const uint8_t *label, size_t label_len, unsigned int r,
                                  size_t total_len, size_t offset, size_t out_len,
                                  uint8_t *out)
{
    if (ctx == NULL || key == NULL || label == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* The counter buffer holds four bytes, which bounds r. */
    if (r < 1 || r > 4)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (key_len == 0 || label_len == 0)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* The counter of r bytes numbers at most 2^(8r) - 1 blocks. */
    const uint64_t max_total = ((UINT64_C(1) << (8 * r)) - 1) * KDF_BLOCK;
    /* With r = 1 at most 255 blocks can be numbered, which is 8160 bytes. The requested slice must
       lie inside total_len. */
    if ((uint64_t)total_len > max_total || offset > total_len || out_len > total_len ||
        offset + out_len > total_len)
        return ZV_CRYPT_E_INVALID_LENGTH;

    zv_crypt_hmac *hmac = NULL;
    /* The HMAC object lives only for this call and is freed on both the success and the failure
       path. */
    zv_crypt_status st = zv_crypt_hmac_new(ctx, ZV_CRYPT_HASH_STREEBOG256, &hmac);
    if (st != ZV_CRYPT_OK)
        return st;
    st = zv_crypt_kdf_tree_with(hmac, key, key_len, label, label_len, r, total_len, offset,
                                out_len, out);
    zv_crypt_hmac_free(hmac);
    return st;
}

zv_crypt_status zv_crypt_kdf_256(zv_crypt_ctx *ctx, const uint8_t *key, size_t key_len,
                                 const uint8_t *label, size_t label_len, uint8_t *out,
                                 size_t out_len)
{
    if (ctx == NULL || key == NULL || label == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (out_len < KDF_BLOCK)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* One block with a one-byte counter of 1 and L = 256. Exactly 32 bytes are written even when
       out is larger. */
    return zv_crypt_kdf_tree(ctx, key, key_len, label, label_len, 1, KDF_BLOCK, 0, KDF_BLOCK,
                             out);
}

zv_crypt_status zv_crypt_kek_2012(zv_crypt_ctx *ctx, uint8_t *key, size_t key_len,
                                  const uint8_t *ukm, size_t ukm_len)
{
    if (ctx == NULL || key == NULL || ukm == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (key_len != 32 || ukm_len < 8 || ukm_len > 16)
        return ZV_CRYPT_E_INVALID_LENGTH;

    /* The label is five fixed bytes followed by the UKM, 13 to 21 bytes in all. */
    uint8_t label[5 + 16] = {0x26, 0xBD, 0xB8, 0x78, 0x00};
    memcpy(label + 5, ukm, ukm_len);
    uint8_t kek[32];
    zv_crypt_status st = zv_crypt_kdf_256(ctx, key, key_len, label, 5 + ukm_len, kek,
                                          sizeof kek);
    /* The key is overwritten in place with the KEK only on success; otherwise it is left as
       passed. */
    if (st == ZV_CRYPT_OK)
        memcpy(key, kek, sizeof kek);
    zv_crypt_wipe(kek, sizeof kek);
    /* The label is wiped because it carries the UKM. */
    zv_crypt_wipe(label, sizeof label);
    return st;
}

/* The confidentiality modes of GOST R 34.13-2015 (ECB, CBC, CTR, OFB, CFB)
 * and the counter mode of GOST 28147-89, with their set-up. The stream modes
 * keep the current keystream segment so that calls of any length chain. */
#include <string.h>

#include "engine/gostlib/cipher_internal.h"

#pragma weak zv_crypt_mgm_setup

/* Refills c->ks with the next keystream segment and moves the register on; xor_stream calls it
   only when ks_used is 0, so each segment is produced once. */
typedef void (*next_segment_fn)(zv_crypt_cipher *c);

static void xor_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t len)
{
    size_t i = 0;
    /* Eight bytes at a time through memcpy, so no alignment is needed, then a byte tail: len 13 is
       one 8-byte word and 5 single bytes. Each word is loaded before it is stored, so out may be a
       or b. */
    for (; i + 8 <= len; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        x ^= y;
        memcpy(out + i, &x, 8);
    }
    for (; i < len; i++)
        out[i] = a[i] ^ b[i];
}

/* Drops the first `shift` bytes of the register and appends `block`. */
static void shift_register(zv_crypt_cipher *c, size_t shift, const uint8_t *block)
{
    /* reg_tail is the register length minus shift, so the last shift bytes come free for block. A
       32-byte register with n 16 moves bytes 16..31 to 0..15 and stores block at 16..31. The
       ranges overlap when reg_tail exceeds shift, hence memmove. */
    memmove(c->reg, c->reg + shift, c->reg_tail);
    memcpy(c->reg + c->reg_tail, block, shift);
}

static zv_crypt_status ecb_encrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    /* Each block is independent, and the register is not used. */
    for (size_t i = 0; i < len; i += c->n)
        c->encrypt_block(c, in + i, out + i);
    return ZV_CRYPT_OK;
}

static zv_crypt_status ecb_decrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    for (size_t i = 0; i < len; i += c->n)
        c->decrypt_block(c, in + i, out + i);
    return ZV_CRYPT_OK;
}

static zv_crypt_status cbc_encrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    uint8_t block[16];
    for (size_t i = 0; i < len; i += c->n) {
        /* The first n bytes of the register hold the oldest ciphertext, so a register of m blocks
           chains each block with the m-th previous ciphertext. */
        xor_bytes(block, in + i, c->reg, c->n);
        c->encrypt_block(c, block, out + i);
        shift_register(c, c->n, out + i);
    }
    zv_crypt_wipe(block, sizeof block);
    return ZV_CRYPT_OK;
}

static zv_crypt_status cbc_decrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    uint8_t cipher_block[16], plain[16];
    for (size_t i = 0; i < len; i += c->n) {
        /* The register must take the ciphertext, which writing the plaintext into an aliased out
           would destroy. */
        memcpy(cipher_block, in + i, c->n); /* in may be out */
        c->decrypt_block(c, cipher_block, plain);
        xor_bytes(out + i, plain, c->reg, c->n);
        shift_register(c, c->n, cipher_block);
    }
    zv_crypt_wipe(plain, sizeof plain);
    return ZV_CRYPT_OK;
}

static void ctr_increment(zv_crypt_cipher *c)
{
    /* Big-endian increment of the first n bytes: the carry runs from the last byte leftwards, and
       all ones wraps to zero. */
    for (size_t i = c->n; i-- > 0;)
        if (++c->reg[i] != 0)
            break;
}

static void ctr_next(zv_crypt_cipher *c)
{
    /* Encrypts before stepping, so the first segment is the encryption of the counter as set up
       from the IV. */
    c->encrypt_block(c, c->reg, c->ks);
    ctr_increment(c);
}

static void ofb_next(zv_crypt_cipher *c)
{
    c->encrypt_block(c, c->reg, c->ks);
    /* The output block is fed back, so with a register of m blocks each encryption uses the output
       of m steps earlier. */
    shift_register(c, c->n, c->ks);
}

static uint32_t load_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void store_le32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

static void cnt_step(zv_crypt_cipher *c)
{
    /* The register's bytes 0..3 and 4..7 are taken as two little-endian 32-bit words; the first
       steps modulo 2^32. */
    uint32_t n3 = load_le32(c->reg) + 0x01010101u;
    uint32_t n4 = load_le32(c->reg + 4);
    uint32_t sum = n4 + 0x01010104u;
    /* A wrapped sum has lost 2^32, which is one more than the modulus, so adding one back gives
       the residue. Example: 0xFFFFFF00 + 0x01010104 wraps to 0x01010004, which is below n4, so sum
       becomes 0x01010005. */
    if (sum < n4) /* modulo 2^32 - 1: a carry adds one */
        sum++;
    store_le32(c->reg, n3);
    store_le32(c->reg + 4, sum);
}

static void cnt_next(zv_crypt_cipher *c)
{
    /* Steps before encrypting, so even the first segment uses a stepped register; load_mode
       started it as the encryption of the IV. */
    cnt_step(c);
    c->encrypt_block(c, c->reg, c->ks);
}

/* Counter blocks of a batch: CTR encrypts the counter, then steps it; CNT
 * steps the register, then encrypts it. */
typedef void (*counter_fn)(zv_crypt_cipher *c, uint8_t *block);

static void ctr_counter(zv_crypt_cipher *c, uint8_t *block)
{
    /* The same order as ctr_next and cnt_next, so batched blocks give the same keystream as single
       segments. */
    memcpy(block, c->reg, c->n);
    ctr_increment(c);
}

static void cnt_counter(zv_crypt_cipher *c, uint8_t *block)
{
    cnt_step(c);
    memcpy(block, c->reg, c->n);
}

/* 32 blocks of 16 bytes or 64 blocks of 8 bytes per batch. */
#define BATCH_BYTES 512

/* Whole blocks of a counter mode with full-block segments: the counter
 * blocks of a batch are encrypted together. Returns the bytes done. */
static size_t counter_bulk(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len, counter_fn counter)
{
    uint8_t blocks[BATCH_BYTES], stream[BATCH_BYTES];
    const size_t n = c->n;
    size_t done = 0;
    /* Batching needs full-block segments and no partly used segment; returning 0 leaves all the
       work to xor_stream. */
    if (c->ks_used != 0 || c->s != n)
        return 0;
    while (len - done >= n) {
        /* With n 16 and len 1000: a batch of 32 blocks (512 bytes), then 30 blocks (480 bytes);
           the 8 bytes left go back to the caller, and 992 is returned. */
        size_t count = (len - done) / n;
        if (count > BATCH_BYTES / n)
            count = BATCH_BYTES / n;
        for (size_t b = 0; b < count; b++)
            counter(c, blocks + b * n);
        c->encrypt_blocks(c, blocks, stream, count);
        xor_bytes(out + done, in + done, stream, count * n);
        done += count * n;
    }
    zv_crypt_wipe(stream, sizeof stream);
    return done;
}

static zv_crypt_status xor_stream(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len,
                                  next_segment_fn next)
{
    while (len > 0) {
        if (c->ks_used == 0)
            next(c);
        size_t take = c->s - c->ks_used;
        if (take > len)
            take = len;
        xor_bytes(out, in, c->ks + c->ks_used, take);
        /* The modulo returns ks_used to 0 when a segment is used up, so the next pass draws a new
           one. With s 16, ks_used 10 and len 20: take 6, ks_used 0; next, take 14, ks_used 14,
           which is kept for the next call. */
        c->ks_used = (c->ks_used + take) % c->s;
        in += take;
        out += take;
        len -= take;
    }
    return ZV_CRYPT_OK;
}

/* Bytes left of a started segment, at most len; 0 when none is started. */
static size_t segment_rest(const zv_crypt_cipher *c, size_t len)
{
    if (c->ks_used == 0)
        return 0;
    return c->s - c->ks_used < len ? c->s - c->ks_used : len;
}

/* The rest of a started segment, the whole blocks in batches, then the tail. */
static zv_crypt_status counter_crypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len,
                                     next_segment_fn next, counter_fn counter)
{
    const size_t rest = segment_rest(c, len);
    /* Finishing the started segment first leaves ks_used at 0, which counter_bulk needs in order
       to batch. */
    xor_stream(c, in, out, rest, next);
    in += rest;
    out += rest;
    len -= rest;
    size_t done = counter_bulk(c, in, out, len, counter);
    /* Whatever counter_bulk did not take (all of it when it declined) goes through segments,
       leaving a partial segment for the next call. */
    return xor_stream(c, in + done, out + done, len - done, next);
}

static zv_crypt_status ctr_crypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return counter_crypt(c, in, out, len, ctr_next, ctr_counter);
}

static zv_crypt_status ofb_crypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return xor_stream(c, in, out, len, ofb_next);
}

static zv_crypt_status cnt_crypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return counter_crypt(c, in, out, len, cnt_next, cnt_counter);
}

/* A new segment shifts R by s at once; the ciphertext bytes then fill the
 * s reserved bytes at the end of R as they are produced. */
static void cfb_bytes(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len, bool decrypt)
{
    while (len > 0) {
        if (c->ks_used == 0) {
            /* The keystream comes from the register before the shift; the shift then frees the
               last s bytes of the register, since setup_mode computes reg_tail with shift s for
               CFB. */
            c->encrypt_block(c, c->reg, c->ks);
            memmove(c->reg, c->reg + c->s, c->reg_tail);
        }
        size_t take = c->s - c->ks_used;
        if (take > len)
            take = len;
        /* Offset ks_used into the free bytes, so a segment split across calls goes on filling
           where it stopped. */
        uint8_t *feedback = c->reg + c->reg_tail + c->ks_used;
        for (size_t i = 0; i < take; i++) {
            uint8_t x = in[i];
            uint8_t y = x ^ c->ks[c->ks_used + i];
            out[i] = y;
            /* Decryption feeds back its input and encryption its output, so both feed back
               ciphertext. x is read before out[i] is written, so in may be out. */
            feedback[i] = decrypt ? x : y;
        }
        c->ks_used = (c->ks_used + take) % c->s;
        in += take;
        out += take;
        len -= take;
    }
}

/* The rest of a started segment, then whole blocks (the 64-bit ciphers with
 * a one-block register run them in one call), then the tail. */
static zv_crypt_status cfb_crypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len, bool decrypt)
{
    const size_t rest = segment_rest(c, len);
    cfb_bytes(c, in, out, rest, decrypt);
    in += rest;
    out += rest;
    len -= rest;
    /* Only a register of exactly one 8-byte block with 8-byte segments takes the fast path. When
       rest is len, nothing is left to process. Otherwise ks_used is 0 here: 21 bytes go as 16
       through the block call and 5 through cfb_bytes. */
    if (c->n == 8 && c->s == 8 && c->reg_tail == 0 && len >= 8) {
        size_t whole = len / 8 * 8;
        zv_crypt_gost89_cfb_blocks(c, in, out, whole / 8, decrypt);
        in += whole;
        out += whole;
        len -= whole;
    }
    cfb_bytes(c, in, out, len, decrypt);
    return ZV_CRYPT_OK;
}

static zv_crypt_status cfb_encrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return cfb_crypt(c, in, out, len, false);
}

static zv_crypt_status cfb_decrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return cfb_crypt(c, in, out, len, true);
}

static zv_crypt_status check_algorithm_rules(const zv_crypt_cipher *c, const zv_crypt_cipher_params *p)
{
    if (zv_crypt_alg_is_gost89(c->alg)) {
        /* For GOST 28147-89, rekey values above ZV_CRYPT_REKEY_NONE (ACPKM among them) are
           refused. With the default meshing the section may only be 0 or 1024, and the segment
           only 0 or 8. */
        if (p->rekey > ZV_CRYPT_REKEY_NONE)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        if (p->rekey == ZV_CRYPT_REKEY_DEFAULT && p->section != 0 && p->section != ZV_CRYPT_SECTION_GOST89)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        if (p->segment != 0 && p->segment != 8)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
    } else {
        /* For the other ciphers: a segment up to one block. ACPKM only in CTR, with a section of
           whole blocks and a segment that divides the block. */
        if (p->segment > c->n)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        if (p->rekey == ZV_CRYPT_REKEY_ACPKM &&
            (p->mode != ZV_CRYPT_MODE_CTR || p->section % c->n != 0 || (p->segment != 0 && c->n % p->segment != 0)))
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        if (p->rekey > ZV_CRYPT_REKEY_ACPKM)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
    }
    /* Associated data is accepted only by MGM. */
    if ((p->aad != NULL || p->aad_len != 0) && p->mode != ZV_CRYPT_MODE_MGM)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    return ZV_CRYPT_OK;
}

/* Register and mode function of every mode but MGM. */
static zv_crypt_status load_mode(zv_crypt_cipher *c, const zv_crypt_cipher_params *p, bool decrypt)
{
    size_t iv_len = (size_t)p->iv_len;
    switch (p->mode) {
    case ZV_CRYPT_MODE_ECB:
        c->mode_fn = decrypt ? ecb_decrypt : ecb_encrypt;
        return ZV_CRYPT_OK;
    case ZV_CRYPT_MODE_CNT:
        /* CNT needs a 64-bit block and an 8-byte IV, and the register starts as the IV's
           encryption. */
        if (c->n != 8 || iv_len != 8)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        c->encrypt_block(c, p->iv, c->reg);
        c->mode_fn = cnt_crypt;
        return ZV_CRYPT_OK;
    case ZV_CRYPT_MODE_CTR:
        /* The IV is half a block; the other half, the counter part, stays zero from setup_mode's
           memset. With n 16, bytes 8..15 start at 0. */
        if (iv_len != c->n / 2)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        memcpy(c->reg, p->iv, iv_len);
        c->mode_fn = ctr_crypt;
        return ZV_CRYPT_OK;
    case ZV_CRYPT_MODE_CFB:
        /* CFB needs at least one block of IV, not necessarily a whole number of blocks. */
        if (iv_len < c->n)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        memcpy(c->reg, p->iv, iv_len);
        c->mode_fn = decrypt ? cfb_decrypt : cfb_encrypt;
        return ZV_CRYPT_OK;
    case ZV_CRYPT_MODE_CBC:
    case ZV_CRYPT_MODE_OFB:
        /* The CBC and OFB register must be a whole number of blocks. */
        if (iv_len < c->n || iv_len % c->n != 0)
            return ZV_CRYPT_E_INVALID_ARGUMENT;
        memcpy(c->reg, p->iv, iv_len);
        if (p->mode == ZV_CRYPT_MODE_OFB)
            c->mode_fn = ofb_crypt;
        else
            c->mode_fn = decrypt ? cbc_decrypt : cbc_encrypt;
        return ZV_CRYPT_OK;
    default:
        return ZV_CRYPT_E_UNSUPPORTED_MODE;
    }
}

zv_crypt_status zv_crypt_cipher_setup_mode(zv_crypt_cipher *c, const zv_crypt_cipher_params *p, bool decrypt)
{
    /* The IV length is bounded before load_mode copies iv_len bytes into the register. */
    if (p->iv_len > ZV_CRYPT_CIPHER_MAX_IV)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* Every mode but ECB needs an IV. */
    if (p->mode != ZV_CRYPT_MODE_ECB && (p->iv == NULL || p->iv_len == 0))
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    /* The defaults come first so that the segment, rekey and section given in params can override
       them afterwards. */
    zv_crypt_cipher_set_defaults(c);
    zv_crypt_status st = check_algorithm_rules(c, p);
    if (st != ZV_CRYPT_OK)
        return st;
    if (p->segment != 0)
        c->s = (size_t)p->segment;

    /* Zeroed so that bytes the IV does not cover (CTR's counter half, MGM's fields) start at 0 and
       nothing of an earlier set-up remains. */
    memset(c->reg, 0, sizeof c->reg);
    c->mode = p->mode;
    if (p->mode == ZV_CRYPT_MODE_MGM) {
        /* The weak reference has a null address when the MGM code is not linked in. */
        if (zv_crypt_mgm_setup == NULL)
            return ZV_CRYPT_E_UNSUPPORTED_MODE;
        st = zv_crypt_mgm_setup(c, p, decrypt);
    } else {
        st = load_mode(c, p, decrypt);
    }
    if (st != ZV_CRYPT_OK)
        return st;

    /* ZV_CRYPT_REKEY_DEFAULT keeps what set_defaults chose: key meshing for GOST 28147-89, none
       for the others. */
    if (p->rekey == ZV_CRYPT_REKEY_NONE)
        c->rekey = NULL;
    else if (p->rekey == ZV_CRYPT_REKEY_ACPKM)
        c->rekey = zv_crypt_cipher_rekey_acpkm;
    /* A section given in params counts only when rekeying is on; 0 keeps the default. */
    if (p->rekey != ZV_CRYPT_REKEY_NONE && p->section != 0)
        c->section = p->section;

    /* CFB moves the register by the segment, the other modes by the block. CBC with a 32-byte IV
       and n 16 gives 16; CFB with a 16-byte IV and s 8 gives 8; an IV no longer than the shift
       gives 0. */
    size_t shift = p->mode == ZV_CRYPT_MODE_CFB ? c->s : c->n;
    c->reg_tail = p->iv_len > shift ? (size_t)p->iv_len - shift : 0;
    c->state = decrypt ? ZV_CRYPT_STATE_DECRYPT : ZV_CRYPT_STATE_ENCRYPT;
    return ZV_CRYPT_OK;
}

/*
 * Implements fixed-width unsigned arithmetic on little-endian arrays of 64-bit words: comparison,
 * add and subtract with carry, column-wise multiplication and squaring, and remainder by long
 * division. Modular add, subtract and multiply are built from these, along with constant-time
 * masks and selection and a binary extended Euclid inverse. Scratch buffers are sized for at most
 * ZV_BN_MAX_WORDS words per operand, so callers must keep n within that bound. Values derived from
 * the operands are wiped after the division, the modular product and the inverse.
 */
#include "engine/gostlib/bn.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

/* Compiler extension type used for full 64 by 64 bit products and two-word dividends. */
__extension__ typedef unsigned __int128 zv_u128;

/* Products are at most 2 * 8 words, plus one word for a reduction carry. */
#define ZV_BN_MAX_WIDE (2 * ZV_BN_MAX_WORDS + 1)

/* ORs every word together, so the work covers all n words rather than stopping at the first
   nonzero one. */
int zv_crypt_bn_is_zero(const uint64_t *a, size_t n)
{
    uint64_t acc = 0;
    for (size_t i = 0; i < n; i++)
        acc |= a[i];
    return acc == 0;
}

/* Scans from the most significant word down and returns at the first difference; n = 0 gives 0. */
int zv_crypt_bn_cmp(const uint64_t *a, const uint64_t *b, size_t n)
{
    for (size_t i = n; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

unsigned zv_crypt_bn_bit(const uint64_t *a, size_t i)
{
    return (unsigned)((a[i / 64] >> (i % 64)) & 1u);
}

/* Position of the top set bit plus one: for a = {0, 1} the top word is index 1 with one
   significant bit, giving 65. */
size_t zv_crypt_bn_bits(const uint64_t *a, size_t n)
{
    for (size_t i = n; i-- > 0;) {
        if (a[i] != 0)
            return i * 64 + (size_t)(64 - __builtin_clzll(a[i]));
    }
    return 0;
}

uint64_t zv_crypt_bn_add(uint64_t *r, const uint64_t *a, const uint64_t *b, size_t n)
{
    uint64_t carry = 0;
    for (size_t i = 0; i < n; i++) {
        zv_u128 s = (zv_u128)a[i] + b[i] + carry;
        r[i] = (uint64_t)s;
        carry = (uint64_t)(s >> 64);
    }
    return carry;
}

uint64_t zv_crypt_bn_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, size_t n)
{
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; i++) {
        uint64_t ai = a[i];
        uint64_t d = ai - b[i];
        /* A borrow leaves word i when b[i] exceeds a[i] or when the difference is below the
           incoming borrow; for a[i] = 0, b[i] = 0 and borrow 1, the difference 0 is below 1, so
           the result word wraps to all ones and the borrow passes on. */
        uint64_t out = (ai < b[i]) | (d < borrow);
        r[i] = d - borrow;
        borrow = out;
    }
    return borrow;
}

void zv_crypt_bn_mul_word(uint64_t *r, const uint64_t *a, uint64_t w, size_t n)
{
    uint64_t carry = 0;
    for (size_t i = 0; i < n; i++) {
        zv_u128 p = (zv_u128)a[i] * w + carry;
        r[i] = (uint64_t)p;
        carry = (uint64_t)(p >> 64);
    }
    /* The final carry goes in the extra top word, so r must have n + 1 words. */
    r[n] = carry;
}

/* Three-word accumulator (c0, c1, c2) += p. */
static inline void acc_add(uint64_t *c0, uint64_t *c1, uint64_t *c2, zv_u128 p)
{
    /* The low half goes into c0, the high half plus c0's carry into c1, and any carry from c1 into
       c2; three words hold a column sum of up to n products without loss. */
    zv_u128 s = (zv_u128)*c0 + (uint64_t)p;
    *c0 = (uint64_t)s;
    s = (zv_u128)*c1 + (uint64_t)(p >> 64) + (uint64_t)(s >> 64);
    *c1 = (uint64_t)s;
    *c2 += (uint64_t)(s >> 64);
}

void zv_crypt_bn_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, size_t n)
{
    uint64_t c0 = 0, c1 = 0, c2 = 0;
    /* Column order: column k gathers every a[i] b[k - i] with both indexes in range, writes one
       word and shifts the accumulator down. For n = 2 the columns cover i in 0..0, 0..1 and 1..1,
       and the leftover carry becomes r[3]. */
    for (size_t k = 0; k + 1 < 2 * n; k++) {
        size_t lo = k < n ? 0 : k - n + 1;
        size_t hi = k < n ? k : n - 1;
        for (size_t i = lo; i <= hi; i++)
            acc_add(&c0, &c1, &c2, (zv_u128)a[i] * b[k - i]);
        r[k] = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    r[2 * n - 1] = c0;
}

void zv_crypt_bn_sqr(uint64_t *r, const uint64_t *a, size_t n)
{
    uint64_t c0 = 0, c1 = 0, c2 = 0;
    for (size_t k = 0; k + 1 < 2 * n; k++) {
        size_t lo = k < n ? 0 : k - n + 1;
        size_t hi = k < n ? k : n - 1;
        /* Cross products a[i] a[k-i] with i < k - i appear twice. */
        for (size_t i = lo; i <= hi && i < k - i; i++) {
            zv_u128 p = (zv_u128)a[i] * a[k - i];
            acc_add(&c0, &c1, &c2, p);
            acc_add(&c0, &c1, &c2, p);
        }
        /* Only even columns have a square term, a[k/2] squared. */
        if (k % 2 == 0)
            acc_add(&c0, &c1, &c2, (zv_u128)a[k / 2] * a[k / 2]);
        r[k] = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    r[2 * n - 1] = c0;
}

static size_t significant_words(const uint64_t *a, size_t n)
{
    while (n > 0 && a[n - 1] == 0)
        n--;
    return n;
}

/* Knuth's algorithm D, keeping only the remainder. */
void zv_crypt_bn_mod(uint64_t *r, const uint64_t *t, size_t tn, const uint64_t *m, size_t mn)
{
    /* Leading zero words of both operands are dropped so the divisor's true top word drives the
       quotient estimate. */
    size_t n = significant_words(m, mn);
    size_t tl = significant_words(t, tn);
    /* Zero-filled so the short-input copy below pads r up to mn words with zeros. */
    uint64_t rem[ZV_BN_MAX_WORDS + 1] = {0};

    /* A zero modulus leaves r untouched. */
    if (n == 0)
        return;
    /* A value already below m is its own remainder and is copied through. */
    if (tl < n || (tl == n && zv_crypt_bn_cmp(t, m, n) < 0)) {
        memcpy(rem, t, tl * sizeof(uint64_t));
        memcpy(r, rem, mn * sizeof(uint64_t));
        return;
    }
    /* One-word divisor: Horner's rule over the words from the top, each step dividing a two-word
       value by m[0]. */
    if (n == 1) {
        uint64_t rw = 0;
        for (size_t i = tl; i-- > 0;)
            rw = (uint64_t)((((zv_u128)rw << 64) | t[i]) % m[0]);
        memset(r, 0, mn * sizeof(uint64_t));
        r[0] = rw;
        return;
    }

    /* Normalizing shift: both operands move left by s bits so the divisor's top word has its high
       bit set, which keeps each quotient estimate at most two above the true digit. For a top word
       of 1, s is 63. */
    unsigned s = (unsigned)__builtin_clzll(m[n - 1]);
    uint64_t v[ZV_BN_MAX_WORDS];
    uint64_t u[ZV_BN_MAX_WIDE + 1];
    for (size_t i = n; i-- > 0;)
        v[i] = (m[i] << s) | (s != 0 && i > 0 ? m[i - 1] >> (64 - s) : 0);
    /* The dividend gains one word to hold the bits shifted out of its top. */
    u[tl] = s != 0 ? t[tl - 1] >> (64 - s) : 0;
    for (size_t i = tl; i-- > 0;)
        u[i] = (t[i] << s) | (s != 0 && i > 0 ? t[i - 1] >> (64 - s) : 0);

    /* j runs from tl - n down to 0, one quotient digit per position of the divisor within u. */
    for (size_t j = tl - n + 1; j-- > 0;) {
        zv_u128 num = ((zv_u128)u[j + n] << 64) | u[j + n - 1];
        zv_u128 qhat = num / v[n - 1];
        zv_u128 rhat = num % v[n - 1];
        /* The test against the divisor's second word lowers the estimate; once rhat no longer fits
           in a word the test cannot hold again, so the loop stops. */
        while ((qhat >> 64) != 0 || qhat * v[n - 2] > ((rhat << 64) | u[j + n - 2])) {
            qhat--;
            rhat += v[n - 1];
            if ((rhat >> 64) != 0)
                break;
        }

        /* Subtracts qhat times the divisor from u at offset j in one pass, carrying the product's
           high word and the subtraction borrow separately. */
        uint64_t carry = 0, borrow = 0;
        for (size_t i = 0; i < n; i++) {
            zv_u128 p = qhat * v[i] + carry;
            carry = (uint64_t)(p >> 64);
            uint64_t lo = (uint64_t)p;
            uint64_t ui = u[i + j];
            uint64_t d = ui - lo;
            uint64_t out = (ui < lo) | (d < borrow);
            u[i + j] = d - borrow;
            borrow = out;
        }
        uint64_t top = u[j + n];
        uint64_t d = top - carry;
        /* A borrow out of the top word means u went below zero. */
        uint64_t negative = (top < carry) | (d < borrow);
        u[j + n] = d - borrow;

        if (negative) {
            /* qhat was one too large: add the divisor back. */
            uint64_t c = zv_crypt_bn_add(&u[j], &u[j], v, n);
            u[j + n] += c;
        }
    }

    /* Shifts the remainder back right by s to undo the normalization. */
    for (size_t i = 0; i < n; i++)
        rem[i] = (u[i] >> s) | (s != 0 ? u[i + 1] << (64 - s) : 0);
    memcpy(r, rem, mn * sizeof(uint64_t));
    /* The scratch held multiples of secret values. */
    zv_crypt_wipe(u, sizeof(u));
}

uint64_t zv_crypt_bn_zero_mask(const uint64_t *a, size_t n)
{
    uint64_t acc = 0;
    for (size_t i = 0; i < n; i++)
        acc |= a[i];
    /* acc is zero only when every word is zero, and inverting its nonzero mask gives all ones for
       zero. */
    return ~zv_crypt_ct_nonzero_mask(acc);
}

uint64_t zv_crypt_bn_equal_mask(const uint64_t *a, const uint64_t *b, size_t n)
{
    uint64_t acc = 0;
    for (size_t i = 0; i < n; i++)
        acc |= a[i] ^ b[i];
    /* XOR of equal words is zero, so acc stays zero only when every word matches. */
    return ~zv_crypt_ct_nonzero_mask(acc);
}

void zv_crypt_bn_select(uint64_t *r, const uint64_t *a, const uint64_t *b, uint64_t mask, size_t n)
{
    for (size_t i = 0; i < n; i++)
        r[i] = (a[i] & mask) | (b[i] & ~mask);
}

/* Both a + b and a + b - m are always computed and the answer is chosen by mask, so the path does
   not depend on the values. For m = 7, a = 5, b = 4: sum 9, diff 2 with no borrow, so the mask
   picks 2. */
void zv_crypt_bn_mod_add(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n)
{
    uint64_t sum[ZV_BN_MAX_WORDS], diff[ZV_BN_MAX_WORDS];
    uint64_t carry = zv_crypt_bn_add(sum, a, b, n);
    uint64_t borrow = zv_crypt_bn_sub(diff, sum, m, n);
    /* The sum reaches m when it carried out or m could be taken off. */
    zv_crypt_bn_select(r, diff, sum, (uint64_t)0 - (carry | (borrow ^ 1)), n);
}

/* When a is below b the difference wraps around 2^(64n); adding back m masked by the borrow, and
   dropping the final carry, yields a - b + m. For a = 2, b = 5, m = 7 the result is 4. */
void zv_crypt_bn_mod_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n)
{
    uint64_t diff[ZV_BN_MAX_WORDS], back[ZV_BN_MAX_WORDS];
    uint64_t borrow = zv_crypt_bn_sub(diff, a, b, n);
    for (size_t i = 0; i < n; i++)
        back[i] = m[i] & ((uint64_t)0 - borrow);
    zv_crypt_bn_add(r, diff, back, n);
}

void zv_crypt_bn_mod_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n)
{
    /* Holds the full 2n-word product before reduction, then is wiped. */
    uint64_t t[2 * ZV_BN_MAX_WORDS];
    zv_crypt_bn_mul(t, a, b, n);
    zv_crypt_bn_mod(r, t, 2 * n, m, n);
    zv_crypt_wipe(t, sizeof(t));
}

static int is_one(const uint64_t *a, size_t n)
{
    /* XOR with 1 clears the low word only when it is exactly 1. */
    uint64_t acc = a[0] ^ 1;
    for (size_t i = 1; i < n; i++)
        acc |= a[i];
    return acc == 0;
}

static void shift_right1(uint64_t *a, uint64_t top_bit, size_t n)
{
    for (size_t i = 0; i + 1 < n; i++)
        a[i] = (a[i] >> 1) | (a[i + 1] << 63);
    /* top_bit enters as the new most significant bit, which lets halve_mod keep the carry of x +
       m. */
    a[n - 1] = (a[n - 1] >> 1) | (top_bit << 63);
}

/* x = x / 2 mod m for odd m. */
static void halve_mod(uint64_t *x, const uint64_t *m, size_t n)
{
    uint64_t carry = 0;
    /* For odd x, x + m is even because m is odd; the carry out of the addition becomes the top bit
       after the shift, so nothing is lost. */
    if (x[0] & 1)
        carry = zv_crypt_bn_add(x, x, m, n);
    shift_right1(x, carry, n);
}

/* Binary extended Euclid. */
int zv_crypt_bn_mod_inv(uint64_t *r, const uint64_t *a, const uint64_t *m, size_t n)
{
    /* Keeps x1 a ≡ u and x2 a ≡ v modulo m: it starts from u = a, x1 = 1 and v = m, x2 = 0, and
       halving or subtracting u or v does the same to its x. When either reaches 1 its x is the
       inverse; reaching zero means the gcd is not 1. For a = 3, m = 7 the steps end with v = 1 and
       x2 = 5, and 3 times 5 is 15, which is 1 mod 7. */
    uint64_t u[ZV_BN_MAX_WORDS], v[ZV_BN_MAX_WORDS];
    /* x1 = {1} sets only word 0; the rest are zero. */
    uint64_t x1[ZV_BN_MAX_WORDS] = {1}, x2[ZV_BN_MAX_WORDS] = {0};
    int ok = 0;

    /* Zero has no inverse, and halve_mod needs an odd modulus. */
    if (zv_crypt_bn_is_zero(a, n) || (m[0] & 1) == 0)
        return 0;
    memcpy(u, a, n * sizeof(uint64_t));
    memcpy(v, m, n * sizeof(uint64_t));
    for (;;) {
        if (zv_crypt_bn_is_zero(u, n) || zv_crypt_bn_is_zero(v, n))
            break;
        if (is_one(u, n)) {
            memcpy(r, x1, n * sizeof(uint64_t));
            ok = 1;
            break;
        }
        if (is_one(v, n)) {
            memcpy(r, x2, n * sizeof(uint64_t));
            ok = 1;
            break;
        }
        while ((u[0] & 1) == 0) {
            shift_right1(u, 0, n);
            halve_mod(x1, m, n);
        }
        while ((v[0] & 1) == 0) {
            shift_right1(v, 0, n);
            halve_mod(x2, m, n);
        }
        /* The larger of two odd values loses the smaller, leaving an even value for the next
           halving. */
        if (zv_crypt_bn_cmp(u, v, n) >= 0) {
            zv_crypt_bn_sub(u, u, v, n);
            zv_crypt_bn_mod_sub(x1, x1, x2, m, n);
        } else {
            zv_crypt_bn_sub(v, v, u, n);
            zv_crypt_bn_mod_sub(x2, x2, x1, m, n);
        }
    }
    /* Reached after every exit from the loop, success or not. */
    zv_crypt_wipe(u, sizeof(u));
    zv_crypt_wipe(v, sizeof(v));
    zv_crypt_wipe(x1, sizeof(x1));
    zv_crypt_wipe(x2, sizeof(x2));
    return ok;
}

/* Byte i lands in word i / 8 at shift 8 (i % 8); bytes beyond n * 8 are ignored. For in = {0x01,
   0x02}, r[0] is 0x0201. */
void zv_crypt_bn_from_bytes(uint64_t *r, size_t n, const uint8_t *in, size_t len)
{
    memset(r, 0, n * sizeof(uint64_t));
    for (size_t i = 0; i < len && i < n * 8; i++)
        r[i / 8] |= (uint64_t)in[i] << (8 * (i % 8));
}

/* Bytes past the n words are written as zero, so out always gets exactly len bytes. */
void zv_crypt_bn_to_bytes(uint8_t *out, size_t len, const uint64_t *a, size_t n)
{
    for (size_t i = 0; i < len; i++)
        out[i] = i < n * 8 ? (uint8_t)(a[i / 8] >> (8 * (i % 8))) : 0;
}

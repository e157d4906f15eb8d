/* Byte rotation shared by the table-driven rounds. Internal to the library. */
#ifndef ZV_GOSTLIB_ROTATE_INTERNAL_H
#define ZV_GOSTLIB_ROTATE_INTERNAL_H

#include <stdint.h>

/* x rotated right by one byte. Table lookups rotate a word a byte at a time
 * to bring each byte to the bottom; on x86-64 it is written as the
 * instruction, since the compiler would turn the chain into a copy and a
 * shift per byte. */
static inline uint64_t zv_crypt_ror8(uint64_t x)
{
#if defined(__x86_64__)
    __asm__("rorq $8, %0" : "+r"(x));
    return x;
#else
    return x >> 8 | x << 56;
#endif
}

#endif

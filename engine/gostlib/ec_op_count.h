/* Test builds (ZV_GOSTLIB_COUNT_OPS defined) count the operations of the
 * curve arithmetic, so a test can show that their sequence does not depend
 * on secret values. Other builds count nothing. Internal to the library. */
#ifndef ZV_GOSTLIB_EC_OP_COUNT_H
#define ZV_GOSTLIB_EC_OP_COUNT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_OP_FE_MUL 0     /* field products */
#define ZV_OP_FE_SQR 1     /* field squarings */
#define ZV_OP_FE_ADD 2     /* field additions and subtractions */
#define ZV_OP_FE_INV 3     /* field inversions */
#define ZV_OP_TABLE_READ 4 /* entries of the multiples of G read */
#define ZV_OP_KINDS 5

#ifdef ZV_GOSTLIB_COUNT_OPS
extern uint64_t zv_crypt_ec_op_counters[ZV_OP_KINDS];
#define ZV_COUNT_OP(kind) (zv_crypt_ec_op_counters[(kind)]++)
#else
#define ZV_COUNT_OP(kind) ((void)0)
#endif

#ifdef __cplusplus
}
#endif

#endif

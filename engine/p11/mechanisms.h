/* Token mechanisms, key types and mechanism parameters of GOST keys that the
 * engine asks of the maker's module. The module stand-in includes this header
 * too, so both sides agree on every number and layout. */
#ifndef ZV_ENGINE_P11_MECHANISMS_H
#define ZV_ENGINE_P11_MECHANISMS_H

#include <p11-kit/pkcs11.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Key type of GOST R 34.10-2012 512-bit keys. */
#define ZV_P11_CKK_GOSTR3410_512 0xD4321003UL
/* Key type of the KEG result; also the VKO mechanism of 2012 keys. */
#define ZV_P11_CKK_KEG_RESULT 0xD4321007UL

/* Digests: GOST R 34.11-94 is the standard CKM_GOSTR3411 (0x1210). */
#define ZV_P11_CKM_GOSTR3411_12_256 0xD4321012UL
#define ZV_P11_CKM_GOSTR3411_12_512 0xD4321013UL
/* Signatures: 2001 and 2012-256 keys use the standard CKM_GOSTR3410 (0x1201). */
#define ZV_P11_CKM_GOSTR3410_512 0xD4321006UL
/* Key agreement: 2001 keys use the standard CKM_GOSTR3410_DERIVE (0x1204). */
#define ZV_P11_CKM_GOSTR3410_12_DERIVE 0xD4321007UL
#define ZV_P11_CKM_KEG 0xD4321039UL

/* Parameter of CKM_GOSTR3410_DERIVE (not in the p11-kit header). */
typedef struct zv_p11_gostr3410_derive_params {
    CK_ULONG kdf;
    CK_BYTE_PTR pPublicData;
    CK_ULONG ulPublicDataLen;
    CK_BYTE_PTR pUKM;
    CK_ULONG ulUKMLen;
} zv_p11_gostr3410_derive_params;

/* The 2012 VKO mechanism takes its parameter as one byte string:
 * kdf (32-bit LE), public key length (32-bit LE), public key bytes,
 * UKM length (32-bit LE), UKM bytes. */
#define ZV_P11_VKO12_PARAM_OVERHEAD 12

#ifdef __cplusplus
}
#endif

#endif

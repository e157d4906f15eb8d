/* The GOST error library: the GOST key, MAC and cipher methods report part of
 * their failures here, under a library code of their own. OpenSSL's common
 * reasons may be raised in this library too. */
#ifndef ZV_ENGINE_GOST_ERRORS_H
#define ZV_ENGINE_GOST_ERRORS_H

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_GOST_R_BAD_KEY_PARAMETERS_FORMAT 100
#define ZV_GOST_R_BAD_PKEY_PARAMETERS_FORMAT 101
#define ZV_GOST_R_CANNOT_PACK_EPHEMERAL_KEY 102
#define ZV_GOST_R_CTRL_CALL_FAILED 103
#define ZV_GOST_R_ERROR_COMPUTING_SHARED_KEY 104
#define ZV_GOST_R_ERROR_PARSING_KEY_TRANSPORT_INFO 105
#define ZV_GOST_R_ERROR_POINT_MUL 106
#define ZV_GOST_R_INCOMPATIBLE_ALGORITHMS 107
#define ZV_GOST_R_INCOMPATIBLE_PEER_KEY 108
#define ZV_GOST_R_INVALID_CIPHER_PARAMS 109
#define ZV_GOST_R_INVALID_CIPHER_PARAM_OID 110
#define ZV_GOST_R_INVALID_DIGEST_TYPE 111
#define ZV_GOST_R_INVALID_IV_LENGTH 112
#define ZV_GOST_R_INVALID_MAC_KEY_LENGTH 113
#define ZV_GOST_R_INVALID_PARAMSET 114
#define ZV_GOST_R_KEY_IS_NOT_INITIALIZED 115
#define ZV_GOST_R_KEY_PARAMETERS_MISSING 116
#define ZV_GOST_R_MAC_KEY_NOT_SET 117
#define ZV_GOST_R_NO_PARAMETERS_SET 118
#define ZV_GOST_R_NO_PEER_KEY 119
#define ZV_GOST_R_NO_PRIVATE_PART_OF_NON_EPHEMERAL_KEYPAIR 120
#define ZV_GOST_R_PUBLIC_KEY_UNDEFINED 121
#define ZV_GOST_R_RNG_ERROR 122
#define ZV_GOST_R_SIGNATURE_MISMATCH 123
#define ZV_GOST_R_SIGNATURE_PARTS_GREATER_THAN_Q 124
#define ZV_GOST_R_UKM_NOT_SET 125
#define ZV_GOST_R_UNSUPPORTED_CIPHER_CTL_COMMAND 126
#define ZV_GOST_R_UNSUPPORTED_PARAMETER_SET 127
#define ZV_GOST_R_INVALID_MAC_KEY_SIZE 128
#define ZV_GOST_R_INVALID_MAC_SIZE 129
#define ZV_GOST_R_INVALID_MAC_PARAMS 130
/* Raised by the CMS recipient handling of the GOST keys. */
#define ZV_GOST_R_UNSUPPORTED_KARI_CIPHER 132
#define ZV_GOST_R_CANNOT_DECODE_ORIGINATOR_KEY 133
#define ZV_GOST_R_CANNOT_SET_PEER_KEY 134
#define ZV_GOST_R_UNSUPPORTED_RECIPIENT_INFO 135
#define ZV_GOST_R_NO_CIPHER_CONTEXT 136
#define ZV_GOST_R_NO_KEY_CONTEXT_DATA 137
#define ZV_GOST_R_CANNOT_GET_RECIPIENT_ALGORITHM 138
#define ZV_GOST_R_NO_ORIGINATOR_KEY 139
#define ZV_GOST_R_UKM_TOO_SHORT 140

/* Queues reason in the GOST error library; the function code is ignored. */
void ERR_GOST_error(int function, int reason, const char *file, int line);
#define ZV_GOST_RAISE(reason) ERR_GOST_error(0, (reason), __FILE__, __LINE__)

/* The library code, obtained from OpenSSL on first use and kept for the process. */
int zv_eng_gost_error_lib(void);

/* Load and unload the reason texts; each happens once per load cycle. */
int zv_eng_load_gost_error_strings(void);
void zv_eng_unload_gost_error_strings(void);

#ifdef __cplusplus
}
#endif

#endif

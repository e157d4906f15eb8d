// The CryptoAPI entry points and numbers that the wrapper uses; shared with
// the stand-in library so both sides agree on every type and value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Backend::capi {

using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using HCRYPTPROV = std::uintptr_t;
using HCRYPTKEY = std::uintptr_t;

// Entry point types, as the library exports them.
using CryptAcquireContextAFn = BOOL(HCRYPTPROV* provider, const char* container, const char* providerName,
                                    DWORD providerType, DWORD flags);
using CryptReleaseContextFn = BOOL(HCRYPTPROV provider, DWORD flags);
using CryptGetProvParamFn = BOOL(HCRYPTPROV provider, DWORD parameter, BYTE* data, DWORD* length, DWORD flags);
using CryptSetProvParamFn = BOOL(HCRYPTPROV provider, DWORD parameter, const BYTE* data, DWORD flags);
using CryptGetUserKeyFn = BOOL(HCRYPTPROV provider, DWORD keySpec, HCRYPTKEY* key);
using CryptImportKeyFn = BOOL(HCRYPTPROV provider, const BYTE* blob, DWORD blobLength, HCRYPTKEY importKey,
                              DWORD flags, HCRYPTKEY* key);
using CryptGetKeyParamFn = BOOL(HCRYPTKEY key, DWORD parameter, BYTE* data, DWORD* length, DWORD flags);
using CryptSetKeyParamFn = BOOL(HCRYPTKEY key, DWORD parameter, const BYTE* data, DWORD flags);
using CryptExportKeyFn = BOOL(HCRYPTKEY key, HCRYPTKEY exportKey, DWORD blobType, DWORD flags, BYTE* data,
                              DWORD* length);
using CryptDestroyKeyFn = BOOL(HCRYPTKEY key);
using GetLastErrorFn = DWORD();

// Provider parameters.
inline constexpr DWORD PP_ENUMCONTAINERS = 2;
inline constexpr DWORD PP_CONTAINER = 6;
inline constexpr DWORD PP_KEYEXCHANGE_PIN = 32;
inline constexpr DWORD PP_UNIQUE_CONTAINER = 36;
// A regular expression that filters this context's container enumeration.
inline constexpr DWORD PP_CONTAINER_FILTER = 228;

// Flags.
inline constexpr DWORD CRYPT_FIRST = 1;
inline constexpr DWORD CRYPT_NEXT = 2;
inline constexpr DWORD CRYPT_UNIQUE = 8;
inline constexpr DWORD CRYPT_EXPORTABLE = 1;
inline constexpr DWORD CRYPT_SILENT = 0x40;
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;

// Key specs, key parameters and blob types.
inline constexpr DWORD AT_KEYEXCHANGE = 1;
inline constexpr DWORD AT_SIGNATURE = 2;
inline constexpr DWORD KP_PERMISSIONS = 6;
inline constexpr DWORD KP_ALGID = 7;
inline constexpr DWORD KP_CERTIFICATE = 26;
inline constexpr DWORD PUBLICKEYBLOB = 6;
inline constexpr DWORD CRYPT_EXPORT = 0x4;  // KP_PERMISSIONS bit: the private key may leave the token

// Error codes.
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD NTE_BAD_KEY = 0x80090003;
inline constexpr DWORD NTE_BAD_DATA = 0x80090005;
inline constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
inline constexpr DWORD NTE_NO_KEY = 0x8009000D;
inline constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
inline constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
inline constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr DWORD SCARD_E_NO_SUCH_CERTIFICATE = 0x8010002C;
inline constexpr DWORD SCARD_W_WRONG_CHV = 0x8010006B;

// The provider the object layer always asks, and the CSP names by key kind.
inline constexpr char kGost2001ProviderName[] = "Crypto-Pro GOST R 34.10-2001 Cryptographic Service Provider";
inline constexpr char kGost2012ProviderName[] = "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider";
inline constexpr char kGost2012StrongProviderName[] =
    "Crypto-Pro GOST R 34.10-2012 Strong Cryptographic Service Provider";
inline constexpr DWORD kGost2001ProviderType = 75;
inline constexpr DWORD kGost2012ProviderType = 80;
inline constexpr DWORD kGost2012StrongProviderType = 81;

// Key algorithm ids of GOST public-key blobs.
inline constexpr DWORD CALG_GR3410EL = 0x2E23;
inline constexpr DWORD CALG_DH_EL_SF = 0x2E1E;
inline constexpr DWORD CALG_GR3410_12_256 = 0x2E49;
inline constexpr DWORD CALG_GR3410_12_512 = 0x2E3D;

// Layout of a GOST public-key blob: header, key algorithm id (little-endian),
// CSP key parameters, then the DER parameter SEQUENCE and the key bytes.
inline constexpr std::size_t kBlobAlgIdOffset = 4;
inline constexpr std::size_t kBlobParametersOffset = 16;

}  // namespace Backend::capi

// The maker's PKCS#11 module interface: everything the program and our
// token-module stand-in must agree on beyond standard PKCS#11 v2.40.
// Both sides include this header; nothing here depends on the wrapper.
#pragma once

#include <p11-kit/pkcs11.h>

#include <cstddef>
#include <cstdint>

namespace zorvana::pkcs11::vendor {

// ---- The module file and its entry points -------------------------------
inline constexpr char kModuleFileName[] = "libzvpkcs11vpx.so";
inline constexpr char kGetFunctionListSymbol[] = "C_GetFunctionList";
inline constexpr char kGetFunctionListExtendedSymbol[] = "C_EX_GetFunctionListExtended";

// C_EX_GetFunctionListExtended stores the address of the extended list,
// a table of function pointers addressed by byte offset.
using GetFunctionListExtendedFn = CK_RV (*)(void** extendedList);

// ---- The extended function list ------------------------------------------
enum class ExtendedOffset : std::size_t {
    InitToken = 16,             // slot, PIN, PIN length, InitRecord*
    GetTokenInfoExtended = 24,  // slot, 256-byte record (first field = 256)
    UnblockUserPin = 32,        // session (Admin logged in)
    SetTokenLabel = 40,         // session, label bytes, label length
    Unused88 = 88,              // one argument, role not fixed
    GetTokenLabel = 96,         // session, buffer or NULL, in/out length
    SessionOption = 160,        // session, option, CK_ULONG* value
    SlotOption = 200,           // slot, option, CK_ULONG* value
    Unused224 = 224,            // six arguments
    Unused232 = 232,            // five arguments
    Unused240 = 240,            // three arguments
    Unused248 = 248,            // three arguments
};
// Size of the extended table in bytes: every offset above fits inside it.
inline constexpr std::size_t kExtendedListBytes = 256;
inline constexpr std::size_t kExtendedListEntries = kExtendedListBytes / sizeof(void*);

using InitTokenFn = CK_RV (*)(CK_SLOT_ID, CK_UTF8CHAR_PTR pin, CK_ULONG pinLen, void* initRecord);
using GetTokenInfoExtendedFn = CK_RV (*)(CK_SLOT_ID, void* record);
using UnblockUserPinFn = CK_RV (*)(CK_SESSION_HANDLE);
using SetTokenLabelFn = CK_RV (*)(CK_SESSION_HANDLE, CK_UTF8CHAR_PTR label, CK_ULONG labelLen);
using GetTokenLabelFn = CK_RV (*)(CK_SESSION_HANDLE, CK_UTF8CHAR_PTR label, CK_ULONG_PTR labelLen);
using SessionOptionFn = CK_RV (*)(CK_SESSION_HANDLE, CK_ULONG option, CK_ULONG_PTR value);
using SlotOptionFn = CK_RV (*)(CK_SLOT_ID, CK_ULONG option, CK_ULONG_PTR value);
using Unused1Fn = CK_RV (*)(CK_ULONG);
using Unused3Fn = CK_RV (*)(CK_ULONG, CK_ULONG, CK_ULONG);
using Unused5Fn = CK_RV (*)(CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG);
using Unused6Fn = CK_RV (*)(CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG);

// Session option: the User must change the PIN before further use (value 1).
inline constexpr CK_ULONG kSessionOptionForcePinChange = 6;
// Slot option: PIN policy state (value 1). CKR_OK supported and no change
// pending; CKR_PIN_EXPIRED change pending; CKR_FUNCTION_NOT_SUPPORTED none.
inline constexpr CK_ULONG kSlotOptionPinPolicyState = 7;

// ---- The maker's return codes --------------------------------------------
inline constexpr CK_RV CKR_VENDOR_INAPPROPRIATE_PIN = 0x8000000AUL;
inline constexpr CK_RV CKR_VENDOR_PIN_IN_HISTORY = 0x8000000BUL;

// ---- Vendor attribute types ----------------------------------------------
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_OBJECT_ATTRIBUTE = 0x80000009UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_CURRENT_INTERFACE = 0x80003003UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_SUPPORTED_INTERFACES = 0x80003004UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_TOKEN_INFO_STRING = 0x80003010UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_MIN_LENGTH = 0x80003203UL;     // 1 byte
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_HISTORY_DEPTH = 0x80003204UL;  // 1 byte
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_ALLOW_DEFAULT = 0x80003205UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_REQUIRE_DIGIT = 0x80003206UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_REQUIRE_UPPER = 0x80003207UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_REQUIRE_LOWER = 0x80003208UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_REQUIRE_SPECIAL = 0x80003209UL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_PIN_FORBID_REPEATED = 0x8000320AUL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_TOUCH_SETTING_1 = 0x80003400UL;  // work mode 0/1
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_TOUCH_SETTING_2 = 0x80003401UL;  // remember time, s
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_TOUCH_SETTING_3 = 0x80003402UL;  // wait time, s
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_CLASS_FLAG = 0x8000800DUL;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VENDOR_CLASS_VALUE = 0x8000800EUL;

// ---- Vendor hardware-feature types and key types -------------------------
inline constexpr CK_HW_FEATURE_TYPE CKH_VENDOR_TOKEN_INFO = 0x80000001UL;
inline constexpr CK_HW_FEATURE_TYPE CKH_VENDOR_PIN_POLICY = 0x80000006UL;
inline constexpr CK_HW_FEATURE_TYPE CKH_VENDOR_TOUCH = 0x80000007UL;
inline constexpr CK_KEY_TYPE CKK_VENDOR_GOST512 = 0xD4321003UL;

// Interface bits of CKA_VENDOR_CURRENT_INTERFACE / _SUPPORTED_INTERFACES.
enum InterfaceBit : std::uint64_t {
    kInterfaceUsb = 0x1,
    kInterfaceBluetooth = 0x2,
    kInterfaceUart = 0x4,
    kInterfaceIso = 0x8,
    kInterfaceNfc = 0x20,
    kInterfaceSpi = 0x40,
    kInterfaceNfc2 = 0x80,
};

// ---- Extended token information record (256 bytes of 64-bit fields) -----
namespace token_info {
inline constexpr std::size_t kSize = 256;
inline constexpr std::size_t kSizeField = 0;
inline constexpr std::size_t kFlags = 40;
inline constexpr std::size_t kMinAdminPinLength = 56;
inline constexpr std::size_t kMinUserPinLength = 72;
inline constexpr std::size_t kAdminRetriesMax = 80;
inline constexpr std::size_t kAdminRetriesLeft = 88;
inline constexpr std::size_t kUserRetriesMax = 96;
inline constexpr std::size_t kUserRetriesLeft = 104;
inline constexpr std::size_t kTotalMemory = 120;
inline constexpr std::size_t kFreeMemory = 128;
inline constexpr std::size_t kVendorClass = 208;

// Bits of the flags field.
inline constexpr std::uint64_t kFlagAdminMayChangeUserPin = 1u << 0;
inline constexpr std::uint64_t kFlagUserMayChangeUserPin = 1u << 1;
inline constexpr std::uint64_t kFlagAdminPinChanged = 1u << 2;
inline constexpr std::uint64_t kFlagUserPinChanged = 1u << 3;
inline constexpr std::uint64_t kFlagHasFlash = 1u << 7;
inline constexpr std::uint64_t kFlagModelBit9 = 1u << 9;
}  // namespace token_info

struct TokenInfoExtended {
    std::uint64_t fields[token_info::kSize / sizeof(std::uint64_t)];

    std::uint64_t at(std::size_t byteOffset) const { return fields[byteOffset / sizeof(std::uint64_t)]; }
    std::uint64_t& at(std::size_t byteOffset) { return fields[byteOffset / sizeof(std::uint64_t)]; }
};
static_assert(sizeof(TokenInfoExtended) == token_info::kSize);

// ---- Format (initialisation) record: fourteen 64-bit fields, 112 bytes ---
namespace init_record {
inline constexpr std::size_t kSize = 112;
// Module coding of who may change the User PIN (field kUserPinChanger).
inline constexpr std::uint64_t kChangerAdmin = 1;
inline constexpr std::uint64_t kChangerUser = 2;
inline constexpr std::uint64_t kChangerBoth = 3;
}  // namespace init_record

struct InitRecord {
    std::uint64_t size;              // 0: 112
    std::uint64_t withoutPin;        // 8: 1 when formatting without a PIN
    std::uint64_t adminPin;          // 16: address of the new Admin PIN's characters
    std::uint64_t adminPinLength;    // 24
    std::uint64_t userPin;           // 32: address of the new User PIN's characters
    std::uint64_t userPinLength;     // 40
    std::uint64_t userPinChanger;    // 48: init_record::kChanger*
    std::uint64_t minAdminPinLength; // 56
    std::uint64_t minUserPinLength;  // 64
    std::uint64_t maxAdminRetries;   // 72
    std::uint64_t maxUserRetries;    // 80
    std::uint64_t label;             // 88: address of the label's characters
    std::uint64_t labelLength;       // 96
    std::uint64_t reserved;          // 104: 0
};
static_assert(sizeof(InitRecord) == init_record::kSize);
static_assert(offsetof(InitRecord, label) == 88);

}  // namespace zorvana::pkcs11::vendor

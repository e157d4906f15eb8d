// Value types of the enumerated attributes. Each is exactly one CK_ULONG wide,
// so the module can write it in place.
#pragma once

#include "pkcs11/vendor.h"

#include <cstdint>
#include <type_traits>

namespace zorvana::pkcs11 {

enum class ObjectClass : CK_OBJECT_CLASS {
    Certificate = CKO_CERTIFICATE,
    PublicKey = CKO_PUBLIC_KEY,
    PrivateKey = CKO_PRIVATE_KEY,
    HwFeature = CKO_HW_FEATURE,
};

enum class CertificateType : CK_CERTIFICATE_TYPE {
    X509 = CKC_X_509,
};

enum class CertificateCategory : CK_ULONG {
    Unspecified = 0,
    TokenUser = 1,
    Authority = 2,
    OtherEntity = 3,
};

enum class KeyType : CK_KEY_TYPE {
    Rsa = CKK_RSA,
    Ec = CKK_EC,
    Gostr3410 = CKK_GOSTR3410,
    VendorGost512 = vendor::CKK_VENDOR_GOST512,
};

enum class HwFeatureType : CK_HW_FEATURE_TYPE {
    VendorTokenInfoFeature = vendor::CKH_VENDOR_TOKEN_INFO,
    VendorPinPolicyFeature = vendor::CKH_VENDOR_PIN_POLICY,
    VendorTouchFeature = vendor::CKH_VENDOR_TOUCH,
};

enum class VendorCurrentTokenInterface : CK_ULONG {
    Usb = vendor::kInterfaceUsb,
    Bluetooth = vendor::kInterfaceBluetooth,
    Uart = vendor::kInterfaceUart,
    Iso = vendor::kInterfaceIso,
    Nfc = vendor::kInterfaceNfc,
    Spi = vendor::kInterfaceSpi,
    Nfc2 = vendor::kInterfaceNfc2,
};

// A set of bits of one enumeration, kept as the single word the module writes.
template <typename E>
class Flags {
public:
    static_assert(std::is_enum_v<E> && sizeof(E) == sizeof(CK_ULONG));

    constexpr Flags() noexcept = default;
    constexpr explicit Flags(CK_ULONG bits) noexcept : bits_(bits) {}

    constexpr bool test(E bit) const noexcept { return (bits_ & static_cast<CK_ULONG>(bit)) != 0; }
    constexpr Flags& set(E bit) noexcept {
        bits_ |= static_cast<CK_ULONG>(bit);
        return *this;
    }
    constexpr CK_ULONG bits() const noexcept { return bits_; }

    friend constexpr bool operator==(Flags, Flags) noexcept = default;

private:
    CK_ULONG bits_ = 0;
};

}  // namespace zorvana::pkcs11

// Pure classifications of a token made while its information loads (token
// class, interface codes, model identification) and the lookup of its
// token-information object.
#pragma once

#include "pkcs11/attributes.h"
#include "pkcs11/object.h"
#include "pkcs11/session.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Backend::TokenUtils {

// What the model identification looks at.
struct ModelSearchParams {
    std::uint8_t hardwareMajor = 0;
    std::uint8_t firmwareMajor = 0;
    std::uint8_t firmwareMinor = 0;
    std::uint64_t vendorClass = 0;
    bool isNetwork = false;
    bool flag9 = false;
    bool hasFlash = false;
    bool hasBluetooth = false;
    bool hasNfc = false;
    bool hasNfc2 = false;
    bool hasIso = false;
    bool hasUsb = false;
};

// A model id (0: unknown) from the interfaces and versions a token reports.
std::int32_t identifyModel(const ModelSearchParams& params);

// Codes of the interface bits in table order; all bits set gives the single
// "Unknown" code, bits outside the table are ignored.
std::vector<std::int32_t> interfaceCodes(std::uint64_t interfaceBits);

// The network test over the token-information object's class attributes.
bool isNetworkToken(const zorvana::pkcs11::Attributes& classAttributes);
std::int32_t tokenClassOf(std::uint64_t vendorClass, bool isNetwork, std::uint8_t firmwareMajor);
// Reads the class attributes of the token-information object, then classifies.
std::int32_t getTokenClass(const zorvana::pkcs11::Object& tokenInfo, std::uint64_t vendorClass,
                           std::uint8_t firmwareMajor);

// Who may change the User PIN (1 User, 2 Admin, 3 both) from the extended
// record's flags; BackendException(TokenError) when neither may.
std::uint64_t userPinChangerOf(std::uint64_t extendedFlags);

// The token reports an unset label as text ending in "<no label>".
std::string labelFromToken(std::string reported);

// Trailing space padding of a fixed-width PKCS#11 text field removed.
std::string trimPadding(std::string_view field);

// The serial number text read as hexadecimal; std::invalid_argument or
// std::out_of_range ("stoull") when it is not a 64-bit hexadecimal number.
std::uint64_t parseSerialNumber(const std::string& text);

// Every hardware-feature object of the given type the session can see.
std::vector<zorvana::pkcs11::Object> findHwFeatures(zorvana::pkcs11::Session& session,
                                                   zorvana::pkcs11::HwFeatureType type);

// The one token-information object; BackendException(TokenError) otherwise.
zorvana::pkcs11::Object findTokenInfoFeature(zorvana::pkcs11::Session& session);

}  // namespace Backend::TokenUtils

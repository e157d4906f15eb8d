/*
 * Classifies a token from the values it reports: a model id chosen by the first matching entry of
 * one of two ordered predicate lists, interface codes from a bit mask, a token class, and who may
 * change the User PIN. It also trims and parses the token's text fields and finds hardware-feature
 * objects through a session search. The classifiers keep no state; only the two lookups touch the
 * token.
 */
#include "backend/source/utils/token_utils.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "backend/token_types.h"
#include "pkcs11/vendor.h"

#include <functional>
#include <limits>
#include <utility>

namespace Backend::TokenUtils {
namespace {

namespace p11 = zorvana::pkcs11;
namespace vendor = zorvana::pkcs11::vendor;
using Types::InterfaceCode;

// One list entry: the id returned when its predicate is the first to match.
struct ModelCheck {
    std::int32_t modelId;
    std::function<bool(const ModelSearchParams&)> matches;
};

// First match wins, so the order of the entries matters.
const std::vector<ModelCheck> usbModelCheckList = {
    {22, [](const ModelSearchParams& p) { return p.vendorClass == 2 && p.hasFlash; }},
    {21, [](const ModelSearchParams& p) { return p.vendorClass == 2; }},
    {11, [](const ModelSearchParams& p) {
         // With hardwareMajor 55 and firmwareMajor 24, hasFlash and flag9 together give 11. flag9
         // alone gives 9, and hasFlash alone gives 10. With neither, the search falls through to
         // the entry further down that gives 8.
         return p.hardwareMajor == 55 && p.firmwareMajor == 24 && p.hasFlash && p.flag9;
     }},
    {9, [](const ModelSearchParams& p) { return p.hardwareMajor == 55 && p.firmwareMajor == 24 && p.flag9; }},
    {10, [](const ModelSearchParams& p) { return p.hardwareMajor == 55 && p.firmwareMajor == 24 && p.hasFlash; }},
    {10, [](const ModelSearchParams& p) { return p.hardwareMajor == 59 && p.firmwareMajor == 26 && p.hasFlash; }},
    {11, [](const ModelSearchParams& p) {
         // For firmwareMajor 27, hardwareMajor 58 never reaches 11; with hasFlash it gets 10 from
         // the next entry.
         return p.firmwareMajor == 27 && (p.hardwareMajor == 55 || p.hardwareMajor == 59) && p.hasFlash && p.flag9;
     }},
    {10, [](const ModelSearchParams& p) {
         return p.firmwareMajor == 27 && (p.hardwareMajor == 55 || p.hardwareMajor == 58 || p.hardwareMajor == 59) &&
                p.hasFlash;
     }},
    {12, [](const ModelSearchParams& p) { return (p.firmwareMajor == 21 || p.firmwareMajor == 25) && p.hasBluetooth; }},
    {20, [](const ModelSearchParams& p) { return p.firmwareMajor == 30 && p.hasBluetooth; }},
    {14, [](const ModelSearchParams& p) { return p.hardwareMajor == 60 && p.firmwareMajor == 30 && p.hasNfc; }},
    {13, [](const ModelSearchParams& p) { return p.hardwareMajor == 60 && p.firmwareMajor == 30 && !p.hasNfc; }},
    {2, [](const ModelSearchParams& p) { return p.firmwareMajor <= 19 && p.hardwareMajor == 55 && p.hasFlash; }},
    {23, [](const ModelSearchParams& p) {
         // Hardware 54 runs: firmware 23.0 gives 23 here, firmware 23.2 gives 5 further down, and
         // firmware up to 19 gives 23 from the next entry.
         return p.hardwareMajor == 54 && p.firmwareMajor == 23 && p.firmwareMinor == 0;
     }},
    {23, [](const ModelSearchParams& p) { return p.firmwareMajor <= 19 && p.hardwareMajor == 54; }},
    {1, [](const ModelSearchParams& p) {
         return p.firmwareMajor == 18 && p.firmwareMinor == 2 && p.hardwareMajor != 54;
     }},
    {4, [](const ModelSearchParams& p) { return p.hardwareMajor == 20 && p.firmwareMajor == 23; }},
    {5, [](const ModelSearchParams& p) {
         return p.hardwareMajor == 54 && p.firmwareMajor == 23 && p.firmwareMinor == 2;
     }},
    {6, [](const ModelSearchParams& p) { return p.hardwareMajor == 20 && p.firmwareMajor == 24; }},
    {7, [](const ModelSearchParams& p) { return p.hardwareMajor == 20 && p.firmwareMajor == 26; }},
    {8, [](const ModelSearchParams& p) { return p.hardwareMajor == 55 && p.firmwareMajor == 24; }},
    {4, [](const ModelSearchParams& p) { return p.hardwareMajor == 59 && p.firmwareMajor == 26; }},
    {7, [](const ModelSearchParams& p) { return p.hardwareMajor == 59 && p.firmwareMajor == 27; }},
    {17, [](const ModelSearchParams& p) { return p.hardwareMajor == 59 && p.firmwareMajor == 30; }},
    {18, [](const ModelSearchParams& p) { return p.hardwareMajor == 65 && p.firmwareMajor == 30; }},
    {19, [](const ModelSearchParams& p) { return p.hardwareMajor == 65 && p.firmwareMajor == 31; }},
    {16, [](const ModelSearchParams& p) { return p.hardwareMajor == 67 && p.firmwareMajor == 31; }},
    {3, [](const ModelSearchParams& p) {
         // The last entry: a minor version 0 with firmwareMajor up to 19, on any hardware but 54,
         // that no earlier entry took.
         return p.firmwareMajor <= 19 && p.firmwareMinor == 0 && p.hardwareMajor != 54;
     }},
};

const std::vector<ModelCheck> smartCardModelCheckList = {
    {23, [](const ModelSearchParams& p) { return p.firmwareMajor <= 19; }},
    {23, [](const ModelSearchParams& p) {
         return p.hardwareMajor == 54 && p.firmwareMajor == 23 && p.firmwareMinor == 0;
     }},
    {5, [](const ModelSearchParams& p) {
         return p.hardwareMajor == 54 && p.firmwareMajor == 23 && p.firmwareMinor == 2;
     }},
    {14, [](const ModelSearchParams& p) {
         return p.hardwareMajor == 60 && (p.firmwareMajor == 28 || p.firmwareMajor == 30) && p.hasNfc;
     }},
    {13, [](const ModelSearchParams& p) { return p.hardwareMajor == 60 && p.firmwareMajor == 30 && !p.hasNfc; }},
    {15, [](const ModelSearchParams& p) { return p.hardwareMajor == 60 && p.firmwareMajor == 31 && p.hasNfc2; }},
};

constexpr std::int32_t kNetworkModelId = 24;
constexpr std::int32_t kUnknownModelId = 0;

std::int32_t firstMatch(const std::vector<ModelCheck>& list, const ModelSearchParams& params) {
    for (const ModelCheck& check : list)
        if (check.matches(params)) return check.modelId;
    // No matching entry gives the unknown id 0.
    return kUnknownModelId;
}

constexpr std::pair<std::uint64_t, std::int32_t> kInterfaceTable[] = {
    {vendor::kInterfaceUsb, Types::InterfaceUsb},   {vendor::kInterfaceBluetooth, Types::InterfaceBluetooth},
    {vendor::kInterfaceUart, Types::InterfaceUart}, {vendor::kInterfaceIso, Types::InterfaceIso},
    {vendor::kInterfaceNfc, Types::InterfaceNfc},   {vendor::kInterfaceNfc2, Types::InterfaceNfc2},
    {vendor::kInterfaceSpi, Types::InterfaceSpi},
};

constexpr char kNoLabel[] = "<no label>";

}  // namespace

std::int32_t identifyModel(const ModelSearchParams& params) {
    // The checks run in order: network first, then ISO without USB (the smart-card list), ISO with
    // USB (unknown), USB alone (the USB list). A token with neither interface is unknown.
    if (params.isNetwork) return kNetworkModelId;
    if (params.hasIso && !params.hasUsb) return firstMatch(smartCardModelCheckList, params);
    if (params.hasIso && params.hasUsb) return kUnknownModelId;
    if (params.hasUsb) return firstMatch(usbModelCheckList, params);
    return kUnknownModelId;
}

std::vector<std::int32_t> interfaceCodes(std::uint64_t interfaceBits) {
    // Every bit set gives the single Unknown code. A zero mask gives an empty vector.
    if (interfaceBits == std::numeric_limits<std::uint64_t>::max()) return {Types::InterfaceUnknown};
    std::vector<std::int32_t> codes;
    for (const auto& [bit, code] : kInterfaceTable)
        if (interfaceBits & bit) codes.push_back(code);
    return codes;
}

bool isNetworkToken(const p11::Attributes& classAttributes) {
    const auto* flag = classAttributes.get<p11::AttributeType::VendorClassFlag>();
    const auto* value = classAttributes.get<p11::AttributeType::VendorClassValue>();
    // Both attributes must be present; a missing one means not network, whatever the other holds.
    return flag != nullptr && value != nullptr && flag->value() && value->value() == 1;
}

// Vendor class 1 gives 3 on a network token, else 1 for firmwareMajor 28 or more and 0 below; for
// example, firmware 27 gives 0. Class 2 gives 2, and any other class gives 4.
std::int32_t tokenClassOf(std::uint64_t vendorClass, bool isNetwork, std::uint8_t firmwareMajor) {
    switch (vendorClass) {
    case 1:
        if (isNetwork) return 3;
        return firmwareMajor > 27 ? 1 : 0;
    case 2:
        return 2;
    default:
        return 4;
    }
}

std::int32_t getTokenClass(const p11::Object& tokenInfo, std::uint64_t vendorClass, std::uint8_t firmwareMajor) {
    const p11::Attributes classAttributes =
        tokenInfo.getAttributes({p11::AttributeType::VendorClassFlag, p11::AttributeType::VendorClassValue});
    return tokenClassOf(vendorClass, isNetworkToken(classAttributes), firmwareMajor);
}

std::uint64_t userPinChangerOf(std::uint64_t extendedFlags) {
    const bool admin = (extendedFlags & vendor::token_info::kFlagAdminMayChangeUserPin) != 0;
    const bool user = (extendedFlags & vendor::token_info::kFlagUserMayChangeUserPin) != 0;
    // Both flags give 3. For example, only the user flag gives 1.
    if (admin && user) return 3;
    if (user) return 1;
    if (admin) return 2;
    throw BackendException(StatusCode::TokenError);
}

std::string labelFromToken(std::string reported) {
    // Whatever precedes the marker is cleared as well, so the result is either the reported text
    // unchanged or empty.
    if (std::string_view(reported).ends_with(kNoLabel)) reported.clear();
    return reported;
}

std::string trimPadding(std::string_view field) {
    // Only spaces are trimmed. An empty field or one made only of spaces gives an empty string.
    const std::size_t end = field.find_last_not_of(' ');
    return std::string(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::uint64_t parseSerialNumber(const std::string& text) {
    // Base 16 through stoull: leading whitespace and a 0x prefix are accepted. Because no end
    // position is requested, trailing characters after the digits are ignored, so "A1 Z" gives
    // 0xA1.
    return std::stoull(text, nullptr, 16);
}

std::vector<p11::Object> findHwFeatures(p11::Session& session, p11::HwFeatureType type) {
    // The search template pairs the hardware-feature object class with the requested feature type.
    const p11::Attributes searchTemplate{p11::AttributeOf<p11::AttributeType::Class>(p11::ObjectClass::HwFeature),
                                         p11::AttributeOf<p11::AttributeType::HwFeatureType>(type)};
    return session.findObjects(searchTemplate);
}

p11::Object findTokenInfoFeature(p11::Session& session) {
    std::vector<p11::Object> found = findHwFeatures(session, p11::HwFeatureType::VendorTokenInfoFeature);
    // The same one-object rule as the feature lookup in the token operations, with a log line
    // before the throw.
    if (found.size() != 1) {
        log("Token info feature not found");
        throw BackendException(StatusCode::TokenError);
    }
    return found.front();
}

}  // namespace Backend::TokenUtils

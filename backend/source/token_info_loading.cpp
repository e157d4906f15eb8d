// Filling the cached token information from the module: the full load, the
// shorter refresh after a format, and the two hardware-feature readers.
#include "backend/source/token.h"

#include "backend/source/exceptions.h"
#include "backend/source/utils/token_utils.h"

#include <cstddef>
#include <mutex>
#include <string_view>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
namespace info_offset = zorvana::pkcs11::vendor::token_info;
using p11::AttributeType;

// Views a fixed-size CK_TOKEN_INFO field as text of its full length N with no terminator searched
// for; padding is removed later by trimPadding.
template <std::size_t N>
std::string_view fieldText(const CK_UTF8CHAR (&field)[N]) {
    return std::string_view(reinterpret_cast<const char*>(field), N);
}

// Packs the four version bytes into one word, hardware before firmware and major before minor:
// hardware 2.1 with firmware 32.5 gives 0x02012005.
std::uint32_t versionOf(const CK_TOKEN_INFO& tokenInfo) {
    return std::uint32_t{tokenInfo.hardwareVersion.major} << 24 | std::uint32_t{tokenInfo.hardwareVersion.minor} << 16 |
           std::uint32_t{tokenInfo.firmwareVersion.major} << 8 | std::uint32_t{tokenInfo.firmwareVersion.minor};
}

// Keeps the lowest eight bits, e.g. 0x0106 becomes 0x06.
std::uint8_t lowByte(std::uint64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Gathers the hints identifyModel matches against: version parts, the vendor class, whether the
// token is networked, two bits of the extended flags and one bit per supported interface. The
// supported-interfaces attribute is dereferenced without a check, so the caller must confirm it is
// present first.
TokenUtils::ModelSearchParams modelSearchParams(const CK_TOKEN_INFO& tokenInfo,
                                                const p11::vendor::TokenInfoExtended& extended,
                                                const p11::Attributes& tokenInfoAttributes) {
    namespace v = zorvana::pkcs11::vendor;
    const std::uint64_t flags = extended.at(info_offset::kFlags);
    const std::uint64_t interfaces =
        tokenInfoAttributes.get<AttributeType::VendorSupportedInterfaces>()->value().bits();
    return TokenUtils::ModelSearchParams{
        .hardwareMajor = tokenInfo.hardwareVersion.major,
        .firmwareMajor = tokenInfo.firmwareVersion.major,
        .firmwareMinor = tokenInfo.firmwareVersion.minor,
        .vendorClass = extended.at(info_offset::kVendorClass),
        .isNetwork = TokenUtils::isNetworkToken(tokenInfoAttributes),
        .flag9 = (flags & info_offset::kFlagModelBit9) != 0,
        .hasFlash = (flags & info_offset::kFlagHasFlash) != 0,
        .hasBluetooth = (interfaces & v::kInterfaceBluetooth) != 0,
        .hasNfc = (interfaces & v::kInterfaceNfc) != 0,
        .hasNfc2 = (interfaces & v::kInterfaceNfc2) != 0,
        .hasIso = (interfaces & v::kInterfaceIso) != 0,
        .hasUsb = (interfaces & v::kInterfaceUsb) != 0,
    };
}

// Tokens from this firmware on may name their model themselves.
constexpr std::uint8_t kFirstFirmwareWithModelName = 32;

}  // namespace

// The full load, used by the constructor and reload; callers hold mutex_. Values go through
// setIfChanged or an explicit comparison, so infoChanged_ is set only when a cached value actually
// differs. A module error or a missing interface attribute throws partway, and the fields already
// written keep their new values.
void Token::loadInfo() {
    const CK_TOKEN_INFO tokenInfo = token_->getTokenInfo();
    const p11::vendor::TokenInfoExtended extended = token_->getTokenInfoExtended();
    const std::uint64_t flags = extended.at(info_offset::kFlags);

    setIfChanged(info_.userPinChanger, TokenUtils::userPinChangerOf(flags));
    storeCountersFrom(extended);
    setIfChanged(info_.label, TokenUtils::labelFromToken(session().getTokenLabel()));
    setIfChanged(info_.manufacturer, TokenUtils::trimPadding(fieldText(tokenInfo.manufacturerID)));
    setIfChanged(info_.serialNumber,
                 TokenUtils::parseSerialNumber(TokenUtils::trimPadding(fieldText(tokenInfo.serialNumber))));
    setIfChanged(info_.readerName, token_->getReaderName());
    setIfChanged(info_.version, versionOf(tokenInfo));

    const p11::Object feature = TokenUtils::findTokenInfoFeature(session());
    const p11::Attributes attributes = feature.getAttributes(
        {AttributeType::VendorSupportedInterfaces, AttributeType::VendorClassFlag, AttributeType::VendorClassValue,
         AttributeType::VendorTokenInfoString, AttributeType::VendorCurrentInterface});
    const auto* supported = attributes.get<AttributeType::VendorSupportedInterfaces>();
    const auto* current = attributes.get<AttributeType::VendorCurrentInterface>();
    // Both interface attributes are needed below, and modelSearchParams dereferences the supported
    // one unchecked.
    if (supported == nullptr || current == nullptr) throw BackendException(StatusCode::TokenError);

    const std::uint8_t firmwareMajor = tokenInfo.firmwareVersion.major;
    setIfChanged(info_.tokenClass,
                 TokenUtils::getTokenClass(feature, extended.at(info_offset::kVendorClass), firmwareMajor));
    setIfChanged(info_.interfaces, TokenUtils::interfaceCodes(supported->value().bits()));
    const std::vector<std::int32_t> currentCodes =
        TokenUtils::interfaceCodes(static_cast<std::uint64_t>(current->value()));
    // The current interface is the first code its bits yield, or InterfaceUnknown when they yield
    // none.
    setIfChanged(info_.currentInterface, currentCodes.empty() ? std::int32_t{Types::InterfaceUnknown}
                                                              : currentCodes.front());
    setIfChanged(info_.hasFlash, (flags & info_offset::kFlagHasFlash) != 0);

    const auto* modelName = attributes.get<AttributeType::VendorTokenInfoString>();
    // From firmware major 32 on, a model string reported by the token is used; older firmware, or
    // a token lacking the string, is identified from modelSearchParams.
    if (firmwareMajor >= kFirstFirmwareWithModelName && modelName != nullptr)
        setIfChanged(info_.model, Types::Token::Model(modelName->value()));
    else
        setIfChanged(info_.model,
                     Types::Token::Model(TokenUtils::identifyModel(modelSearchParams(tokenInfo, extended, attributes))));

    const std::uint64_t totalMemory = extended.at(info_offset::kTotalMemory);
    setIfChanged(info_.totalMemory, totalMemory);
    // Used memory is total minus free, e.g. 65536 total and 40960 free give 24576.
    setIfChanged(info_.usedMemory, totalMemory - extended.at(info_offset::kFreeMemory));

    setIfChanged(info_.pinPolicies, readPinPolicy());

    // Policy state is read for index 1. The expired flag counts only while expiry is supported
    // both before and after, so an unsupported token whose expired flag changes raises no event.
    const p11::PinPolicyState state = token_->getPinPolicyState(1);
    const bool supportedNow = state.supported != 0;
    const bool expiredNow = state.changeRequired != 0;
    if (supportedNow != info_.pinExpirySupported ||
        (supportedNow && info_.pinExpirySupported && expiredNow != info_.userPinExpired)) {
        info_.userPinExpired = expiredNow;
        info_.pinExpirySupported = supportedNow;
        infoChanged_ = true;
    }

    // Both minimum lengths are cached as one byte each and replaced together when either differs.
    const std::uint8_t minUser = lowByte(extended.at(info_offset::kMinUserPinLength));
    const std::uint8_t minAdmin = lowByte(extended.at(info_offset::kMinAdminPinLength));
    if (minUser != info_.minUserPinLength || minAdmin != info_.minAdminPinLength) {
        info_.minUserPinLength = minUser;
        info_.minAdminPinLength = minAdmin;
        infoChanged_ = true;
    }

    // The return value is not needed: readTouchSettings stores its result in info_.touchSettings
    // itself.
    readTouchSettings();
}

// The shorter load after a format covers the label, PIN expiry, changer, counters, minimum lengths
// and PIN policy. Several fields are assigned without comparison, so infoChanged_ is set at the
// end regardless, and the next notifyChanges always announces the information.
void Token::refreshInfo() {
    info_.label = TokenUtils::labelFromToken(session().getTokenLabel());

    const p11::PinPolicyState state = token_->getPinPolicyState(1);
    info_.userPinExpired = state.changeRequired != 0;
    info_.pinExpirySupported = state.supported != 0;

    const p11::vendor::TokenInfoExtended extended = token_->getTokenInfoExtended();
    setIfChanged(info_.userPinChanger, TokenUtils::userPinChangerOf(extended.at(info_offset::kFlags)));
    storeCountersFrom(extended);
    info_.minUserPinLength = lowByte(extended.at(info_offset::kMinUserPinLength));
    info_.minAdminPinLength = lowByte(extended.at(info_offset::kMinAdminPinLength));

    readPinPolicy();
    infoChanged_ = true;
}

// Holds the exclusive lock through both the load and the notification of what changed.
void Token::reload() {
    std::unique_lock lock(mutex_);
    loadInfo();
    notifyChanges();
}

// Requires exactly one PIN-policy feature object; none or several raise TokenError. The result is
// written into info_.pinPolicies in place and also returned as a copy.
std::optional<Types::PinPoliciesInfo> Token::readPinPolicy() {
    const std::vector<p11::Object> found =
        TokenUtils::findHwFeatures(session(), p11::HwFeatureType::VendorPinPolicyFeature);
    if (found.size() != 1) throw BackendException(StatusCode::TokenError);
    const p11::Attributes attributes = found.front().getAttributes(
        {AttributeType::Modifiable, AttributeType::VendorPinMinLength, AttributeType::VendorPinHistoryDepth,
         AttributeType::VendorPinAllowDefault, AttributeType::VendorPinRequireDigit,
         AttributeType::VendorPinRequireUpper, AttributeType::VendorPinRequireLower,
         AttributeType::VendorPinRequireSpecial, AttributeType::VendorPinForbidRepeated});

    const auto* modifiable = attributes.get<AttributeType::Modifiable>();
    const auto* minLength = attributes.get<AttributeType::VendorPinMinLength>();
    const auto* historyDepth = attributes.get<AttributeType::VendorPinHistoryDepth>();
    const auto* allowDefault = attributes.get<AttributeType::VendorPinAllowDefault>();
    const auto* requireDigit = attributes.get<AttributeType::VendorPinRequireDigit>();
    const auto* requireUpper = attributes.get<AttributeType::VendorPinRequireUpper>();
    const auto* requireLower = attributes.get<AttributeType::VendorPinRequireLower>();
    const auto* requireSpecial = attributes.get<AttributeType::VendorPinRequireSpecial>();
    const auto* forbidRepeated = attributes.get<AttributeType::VendorPinForbidRepeated>();

    // CKA_MODIFIABLE alone is not a policy: every object has it.
    if (!minLength && !historyDepth && !allowDefault && !requireDigit && !requireUpper && !requireLower &&
        !requireSpecial && !forbidRepeated) {
        // pinPolicies itself is left untouched here; loadInfo replaces it with the returned
        // nullopt.
        info_.pinPoliciesSupported = false;
        return std::nullopt;
    }

    info_.pinPoliciesSupported = true;
    // An existing policy object is updated in place; otherwise a default one is created.
    Types::PinPoliciesInfo& policies = info_.pinPolicies ? *info_.pinPolicies : info_.pinPolicies.emplace();
    // An absent attribute takes the given default: allowDefault defaults to 1 and each requirement
    // flag to 0.
    const auto flag = [](const auto* attribute, bool absent) -> std::uint8_t {
        return (attribute ? attribute->value() : absent) ? 1 : 0;
    };
    // An absent modifiable attribute counts as true, and an absent length or depth as 0.
    policies.modifiable = modifiable ? modifiable->value() : true;
    policies.minPinLength = minLength ? minLength->value() : 0;
    policies.historyDepth = historyDepth ? historyDepth->value() : 0;
    policies.flags.allowDefault = flag(allowDefault, true);
    policies.flags.requireDigit = flag(requireDigit, false);
    policies.flags.requireUpper = flag(requireUpper, false);
    policies.flags.requireLower = flag(requireLower, false);
    policies.flags.requireSpecial = flag(requireSpecial, false);
    policies.flags.forbidRepeated = flag(forbidRepeated, false);
    return policies;
}

// No touch feature means the token has no touch settings, so the cache is cleared; more than one
// feature object is a TokenError.
std::optional<Types::TouchSettings> Token::readTouchSettings() {
    const std::vector<p11::Object> found =
        TokenUtils::findHwFeatures(session(), p11::HwFeatureType::VendorTouchFeature);
    if (found.empty()) {
        info_.touchSettings.reset();
        return std::nullopt;
    }
    if (found.size() > 1) throw BackendException(StatusCode::TokenError);

    const p11::Attributes attributes = found.front().getAttributes(
        {AttributeType::VendorTouchSetting1, AttributeType::VendorTouchSetting2, AttributeType::VendorTouchSetting3});
    const auto* mode = attributes.get<AttributeType::VendorTouchSetting1>();
    const auto* rememberTime = attributes.get<AttributeType::VendorTouchSetting2>();
    const auto* waitTime = attributes.get<AttributeType::VendorTouchSetting3>();
    // All three attributes must be present and the mode at most 1; anything else is a TokenError.
    if (!mode || !rememberTime || !waitTime || mode->value() > 1) throw BackendException(StatusCode::TokenError);

    info_.touchSettings = Types::TouchSettings{
        .mode = static_cast<std::int32_t>(mode->value()),
        .rememberTime = rememberTime->value(),
        .waitTime = waitTime->value(),
    };
    return info_.touchSettings;
}

}  // namespace Backend

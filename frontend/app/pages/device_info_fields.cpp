// The fields of the device information page, from one token information record.
#include "frontend/app/pages/device_info.h"

#include "frontend/common/token_model_names.h"
#include "frontend/common/translation.h"

#include <cinttypes>
#include <cstdio>
#include <map>

namespace Page {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Interface codes to their names, translated anew on each call.
std::map<int, std::string> interfaceNames()
{
    std::map<int, std::string> names;
    const char* const ids[] = {N_("USB"), N_("Bluetooth"), N_("UART"), N_("ISO"),
                               N_("NFC"), N_("NFC"),       N_("SPI"),  N_("Unknown")};
    // Codes are assigned by position, starting at 0, so each name's index in ids is its interface
    // code.
    int code = 0;
    for (const char* id : ids) {
        names[code++] = utf8(translateToQString(id));
    }
    return names;
}

// A code the table lacks reads as the unknown interface.
std::string interfaceName(const std::map<int, std::string>& names, int code)
{
    const auto found = names.find(code);
    return found != names.end() ? found->second : names.at(Backend::Types::InterfaceUnknown);
}

std::string joinedInterfaces(const std::vector<std::int32_t>& codes, const std::map<int, std::string>& names)
{
    std::string joined;
    // Names are joined with "/" and no leading separator; for example, codes {0, 1} give
    // "USB/Bluetooth" before translation.
    for (const std::int32_t code : codes) {
        if (!joined.empty()) {
            joined += "/";
        }
        joined += interfaceName(names, code);
    }
    return joined;
}

std::string modelName(const Backend::Types::Token::Model& model)
{
    // A numeric model is mapped to its name, and a string model is shown as given.
    if (const auto* number = std::get_if<std::int32_t>(&model)) {
        return tokenModelName(*number);
    }
    return std::get<std::string>(model);
}

std::string userPinChangers(std::uint64_t changers)
{
    // Any value other than 1, 2 or 3 gives an empty value, not a missing field, so the row stays
    // in place.
    switch (changers) {
    case 1:
        return utf8(translateToQString("User"));
    case 2:
        return utf8(translateToQString("Administrator"));
    case 3:
        return utf8(translateToQString("User and Administrator"));
    default:
        return {};
    }
}

std::string counters(std::uint64_t left, std::uint64_t total)
{
    // For example, 8 tries left of 10 gives "8/10".
    return std::to_string(left) + "/" + std::to_string(total);
}

// Four bytes, most significant first.
std::string version(std::uint32_t version)
{
    return std::to_string(version >> 24 & 0xFF) + "." + std::to_string(version >> 16 & 0xFF) + "." +
           std::to_string(version >> 8 & 0xFF) + "." + std::to_string(version & 0xFF);
}

// Zero-padded to eight digits; a serial number of more than 32 bits keeps
// all its digits, so both forms name the same number.
DeviceInfo::Serial serial(std::uint64_t number)
{
    char hex[24];
    // %08 sets only a minimum width; for example, 42 gives "0000002A" and 0x100000000 gives
    // "100000000". The 24-byte buffer holds the 16 digits of any 64-bit value plus the terminator.
    std::snprintf(hex, sizeof hex, "%08" PRIX64, number);
    return {"HEX: 0x" + std::string(hex), "DEC: " + std::to_string(number)};
}

std::string memory(std::uint64_t used, std::uint64_t total)
{
    // Used above total (a record the token filled oddly) shows no free
    // memory rather than a wrapped-around number.
    const std::uint64_t free = used <= total ? total - used : 0;
    // For example, used 1000 and total 4096 show 3096 free of 4096.
    return utf8(formatToQString("{1,num}/{2,num} byte", free, total));
}

} // namespace

void DeviceInfo::tokenFields(const Backend::Types::Token& token, bool controlMode, const FieldProcessor& processor)
{
    // Each name is translated at call time; N_ only marks the literal for extraction.
    const auto field = [&processor](const char* name, const FieldValue& value) {
        processor(utf8(translateToQString(name)), value);
    };
    const std::map<int, std::string> interfaces = interfaceNames();

    // An empty label shows a translated "Not set" instead of a blank value.
    field(N_("Zorvana name"), token.label.empty() ? utf8(translateToQString("Not set")) : token.label);
    field(N_("Model"), modelName(token.model));
    field(N_("System name"), token.readerName);
    field(N_("Serial number (ID)"), serial(token.serialNumber));
    field(N_("Version"), version(token.version));
    field(N_("Free/protected memory"), memory(token.usedMemory, token.totalMemory));
    field(N_("User PIN-code may be changed by"), userPinChangers(token.userPinChanger));
    field(N_("Try count to login as User\n(left/total)"), counters(token.userRetriesLeft, token.userRetriesMax));
    // Ten fields normally and eleven in control mode; the Admin row sits between the User counter
    // and the current interface.
    if (controlMode) {
        field(N_("Try count to login as Admin\n(left/total)"),
              counters(token.adminRetriesLeft, token.adminRetriesMax));
    }
    field(N_("Current interface"), interfaceName(interfaces, token.currentInterface));
    field(N_("Supported interfaces"), joinedInterfaces(token.interfaces, interfaces));
}

void DeviceInfo::pinKindFields(const Backend::Types::Token& token, const FieldProcessor& processor)
{
    const auto kind = [](bool isDefault) {
        return utf8(isDefault ? translateToQString("standard") : translateToQString("non-standard"));
    };
    // Always two pairs, User first and then Admin, each "standard" or "non-standard".
    processor(utf8(translateToQString("User PIN-code")), kind(token.userPinIsDefault));
    processor(utf8(translateToQString("Admin PIN-code")), kind(token.adminPinIsDefault));
}

} // namespace Page

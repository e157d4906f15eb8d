/*
 * Converts TokenData to and from the JSON of a token file and answers two queries over its
 * objects. Reading fills defaults for missing optional keys, accepts PINs as plain text but keeps
 * only salt and hash, and renumbers object uids so each is nonzero and distinct. Writing emits
 * every field, so a file read and written back gains the defaults and holds no plain PINs.
 */
#include "platform/softtoken/token_data.h"

#include "platform/softtoken/json_number.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

namespace zvst {
namespace {

nlohmann::json secretToJson(const PinSecret& secret) {
    return {{"salt", toHex(secret.salt)}, {"hash", toHex(secret.hash)}};
}

PinSecret secretFromJson(const nlohmann::json& json) {
    // If both "pin" and salt/hash are given, the plain PIN is used and the others are ignored.
    if (json.contains("pin")) return PinSecret::make(json.at("pin").get<std::string>());
    return PinSecret{fromHex(json.at("salt").get<std::string>()), fromHex(json.at("hash").get<std::string>())};
}

nlohmann::json pinToJson(const PinState& pin) {
    nlohmann::json history = nlohmann::json::array();
    for (const PinSecret& old : pin.history) history.push_back(secretToJson(old));
    return {{"current", secretToJson(pin.current)},
            {"factoryDefault", secretToJson(pin.factoryDefault)},
            {"changed", pin.changed},
            {"retriesMax", pin.retriesMax},
            {"retriesLeft", pin.retriesLeft},
            {"minLength", pin.minLength},
            {"history", history}};
}

PinState pinFromJson(const nlohmann::json& json) {
    PinState pin;
    const nlohmann::json& current = json.at("current");
    pin.current = secretFromJson(current);
    // Without a factory default the PIN in use is the default.
    pin.factoryDefault = json.contains("factoryDefault") ? secretFromJson(json.at("factoryDefault")) : pin.current;
    // An explicit flag wins. Otherwise only a plain current PIN can be compared with the factory
    // default; with a hashed current PIN and no flag, changed keeps its default-constructed value.
    if (json.contains("changed"))
        pin.changed = json.at("changed").get<bool>();
    else if (current.contains("pin"))
        pin.changed = !pin.factoryDefault.matches(current.at("pin").get<std::string>());
    pin.retriesMax = jsonNumberOr(json, "retriesMax", CK_ULONG{10});
    // Defaults to retriesMax, which already took its own default, so a file with neither key gives
    // 10 of 10.
    pin.retriesLeft = jsonNumberOr(json, "retriesLeft", pin.retriesMax);
    pin.minLength = jsonNumberOr(json, "minLength", CK_ULONG{6});
    for (const nlohmann::json& old : json.value("history", nlohmann::json::array()))
        pin.history.push_back(secretFromJson(old));
    return pin;
}

// A version is a two-element array, [major, minor].
nlohmann::json versionToJson(CK_VERSION version) { return {version.major, version.minor}; }

CK_VERSION versionFromJson(const nlohmann::json& json) {
    return CK_VERSION{jsonNumber<CK_BYTE>(json.at(0)), jsonNumber<CK_BYTE>(json.at(1))};
}

}  // namespace

// Hardware feature objects are not counted, and only attribute value bytes add up. For example, a
// key with values of 4 and 20 bytes uses 24.
std::uint64_t TokenData::usedMemory() const {
    std::uint64_t used = 0;
    for (const StoredObject& object : objects) {
        if (getUlong(object.attrs, CKA_CLASS) == CKO_HW_FEATURE) continue;
        for (const auto& [type, value] : object.attrs) used += value.size();
    }
    return used;
}

// Returns the first match. The pointer points into objects and is invalid once that vector
// reallocates.
const StoredObject* TokenData::findHwFeature(CK_HW_FEATURE_TYPE type) const {
    for (const StoredObject& object : objects)
        if (getUlong(object.attrs, CKA_CLASS) == CKO_HW_FEATURE && getUlong(object.attrs, CKA_HW_FEATURE_TYPE) == type)
            return &object;
    return nullptr;
}

TokenData tokenFromJson(const nlohmann::json& json) {
    TokenData token;
    // A file without these keys is an inserted token with insertion number 1.
    token.inserted = json.value("inserted", true);
    token.insertion = jsonNumberOr(json, "insertion", std::uint64_t{1});
    token.label = json.value("label", std::string());
    // Missing keys keep the TokenData defaults; vendorClass, totalMemory and userPinChanger work
    // the same way.
    token.manufacturer = json.value("manufacturer", token.manufacturer);
    token.model = json.value("model", std::string());
    token.serial = json.value("serial", std::string());
    token.reader = json.value("reader", std::string());
    if (json.contains("hardwareVersion")) token.hardwareVersion = versionFromJson(json.at("hardwareVersion"));
    if (json.contains("firmwareVersion")) token.firmwareVersion = versionFromJson(json.at("firmwareVersion"));
    token.vendorClass = jsonNumberOr(json, "vendorClass", token.vendorClass);
    token.hasFlash = json.value("hasFlash", false);
    token.flag9 = json.value("flag9", false);
    token.totalMemory = jsonNumberOr(json, "totalMemory", token.totalMemory);
    token.userPinChanger = jsonNumberOr(json, "userPinChanger", token.userPinChanger);
    token.pinExpirySupported = json.value("pinExpirySupported", false);
    token.userPinChangePending = json.value("userPinChangePending", false);
    token.gostMechanisms = json.value("gostMechanisms", false);
    // Both PIN blocks are required, as is "attributes" on every object: at() throws when they are
    // missing.
    token.user = pinFromJson(json.at("userPin"));
    token.admin = pinFromJson(json.at("adminPin"));
    for (const nlohmann::json& object : json.value("objects", nlohmann::json::array())) {
        StoredObject stored;
        stored.uid = jsonNumberOr(object, "uid", std::uint64_t{0});
        stored.attrs = attrsFromJson(object.at("attributes"));
        token.objects.push_back(std::move(stored));
    }
    // Example: nextUid 1 and uids 5, 0, 5. nextUid rises to 6, the first 5 stays, 0 becomes 6 and
    // the second 5 becomes 7, leaving nextUid at 8. File order decides which duplicate keeps its
    // uid.
    token.nextUid = jsonNumberOr(json, "nextUid", std::uint64_t{1});
    // Hand-made files may leave uids out or repeat them: every object gets a distinct one.
    for (const StoredObject& object : token.objects)
        if (object.uid >= token.nextUid) token.nextUid = object.uid + 1;
    std::set<std::uint64_t> seen;
    for (StoredObject& object : token.objects)
        if (object.uid == 0 || !seen.insert(object.uid).second) object.uid = token.nextUid++;
    return token;
}

// Objects are written in vector order with their uids, so a reload gives each one the same uid.
nlohmann::json tokenToJson(const TokenData& token) {
    nlohmann::json objects = nlohmann::json::array();
    for (const StoredObject& object : token.objects)
        objects.push_back({{"uid", object.uid}, {"attributes", attrsToJson(object.attrs)}});
    return {{"inserted", token.inserted},
            {"insertion", token.insertion},
            {"label", token.label},
            {"manufacturer", token.manufacturer},
            {"model", token.model},
            {"serial", token.serial},
            {"reader", token.reader},
            {"hardwareVersion", versionToJson(token.hardwareVersion)},
            {"firmwareVersion", versionToJson(token.firmwareVersion)},
            {"vendorClass", token.vendorClass},
            {"hasFlash", token.hasFlash},
            {"flag9", token.flag9},
            {"totalMemory", token.totalMemory},
            {"userPinChanger", token.userPinChanger},
            {"pinExpirySupported", token.pinExpirySupported},
            {"userPinChangePending", token.userPinChangePending},
            {"gostMechanisms", token.gostMechanisms},
            {"userPin", pinToJson(token.user)},
            {"adminPin", pinToJson(token.admin)},
            {"nextUid", token.nextUid},
            {"objects", objects}};
}

}  // namespace zvst

// Everything a virtual token holds, as kept in its token file.
#pragma once

#include "platform/softtoken/attributes.h"
#include "platform/softtoken/pin.h"

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zvst {

struct StoredObject {
    std::uint64_t uid = 0;  // stable across reloads, so handles survive them
    AttrMap attrs;
};

struct TokenData {
    // Presence, owned by the zv-softtoken tool: the insertion number changes
    // with every insertion, so a token pulled and plugged again is a new one.
    bool inserted = true;
    std::uint64_t insertion = 1;

    std::string label;
    std::string manufacturer = "Zorvana";
    std::string model;
    std::string serial;
    std::string reader;  // slot description; empty: made from the file name
    CK_VERSION hardwareVersion{1, 0};
    CK_VERSION firmwareVersion{1, 0};
    std::uint64_t vendorClass = 1;
    bool hasFlash = false;
    bool flag9 = false;
    std::uint64_t totalMemory = 65536;
    // Who may change the User PIN, module coding (vendor init_record::kChanger*).
    std::uint64_t userPinChanger = 3;
    bool pinExpirySupported = false;
    bool userPinChangePending = false;
    // Whether the token computes GOST digests, signatures and key agreement.
    bool gostMechanisms = false;

    PinState user;
    PinState admin;

    std::vector<StoredObject> objects;
    std::uint64_t nextUid = 1;

    std::uint64_t usedMemory() const;
    const StoredObject* findHwFeature(CK_HW_FEATURE_TYPE type) const;
};

// Throws std::exception (nlohmann or std::invalid_argument) on malformed input.
// A PIN may be given as {"pin": "..."} in hand-made files; it is hashed on
// reading and only ever written back as a hash.
TokenData tokenFromJson(const nlohmann::json& json);
nlohmann::json tokenToJson(const TokenData& token);

}  // namespace zvst

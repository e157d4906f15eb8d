// How objects are described across the backend interface: the object record
// and the key information of one object.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace Backend::Types {

struct Object {
    enum class ObjectType : std::int32_t {
        CertificateWithKey = 0,  // a certificate whose key pair is on the token
        Certificate = 1,         // a certificate alone
        KeyPair = 2,             // a key pair without certificate
    };

    ObjectType type = ObjectType::CertificateWithKey;
    std::set<int> providerTypes;  // Backend::ProviderType values of the providers holding it
    std::string json;             // the object JSON as compact text
};

struct ObjectInfoEx {
    enum class State : std::int32_t {
        Extractable = 0,
        NotExtractable = 1,
        NoPrivateKey = 2,    // no private key on the token
        MarvoCspObject = 3,  // an object of the maker's own CSP
    };

    State state = State::NoPrivateKey;
    // The private key's own validity, when the token stores it.
    std::optional<std::tm> validFrom;
    std::optional<std::tm> validTo;
};

}  // namespace Backend::Types

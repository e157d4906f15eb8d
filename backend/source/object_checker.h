// Whether a token holds objects of a provider kind that this system cannot
// list, found without that provider.
#pragma once

#include "backend/types.h"

#include <memory>

namespace Backend {

class ObjectChecker {
public:
    virtual ~ObjectChecker() = default;
    virtual bool check(Types::tid_t tid) = 0;
};

// Looks for CryptoPro containers on the token's card.
class CryptoProObjectChecker : public ObjectChecker {
public:
    bool check(Types::tid_t tid) override;
};

// A checker for CryptoPro CSP (type 1); empty for every other type.
std::shared_ptr<ObjectChecker> createObjectChecker(int providerType);

}  // namespace Backend

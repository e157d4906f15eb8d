// The providers made at start-up, handed to the object cache, which takes
// ownership of all of them.
#pragma once

#include "backend/source/providers/provider.h"

#include <memory>
#include <vector>

namespace Backend {

struct ProviderBundle {
    std::unique_ptr<ReadWriteProvider> readWriteProvider;  // the PKCS#11 provider, always present
    std::vector<std::unique_ptr<ReadWriteProvider>> otherReadWriteProviders;
    std::vector<std::unique_ptr<ReadProvider>> readProviders;  // CryptoPro, when it could be made
};

}  // namespace Backend

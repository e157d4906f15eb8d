// Makes the object providers once, while the backend starts.
#pragma once

#include "backend/source/providers/provider_bundle.h"
#include "backend/source/store_interfaces.h"

#include <memory>

namespace zorvana::pkcs11 {
class Pkcs11;
}  // namespace zorvana::pkcs11

namespace Backend {

// The PKCS#11 provider, always. Any failure leaves as an exception.
ProviderBundle createProviders(std::shared_ptr<zorvana::pkcs11::Pkcs11> module,
                               std::shared_ptr<StoreSerialReader> serialReader);

}  // namespace Backend

// The PKCS#11 provider, always present; the CryptoPro provider comes with the
// factory that probes for CryptoPro CSP.
#include "backend/source/provider_factory.h"

#include "backend/source/providers/implementations/pkcs_provider.h"

#include <utility>

namespace Backend {

ProviderBundle createProviders(std::shared_ptr<zorvana::pkcs11::Pkcs11> module,
                               std::shared_ptr<StoreSerialReader> serialReader) {
    ProviderBundle bundle;
    bundle.readWriteProvider = std::make_unique<PkcsProvider>(std::move(module), std::move(serialReader));
    return bundle;
}

}  // namespace Backend

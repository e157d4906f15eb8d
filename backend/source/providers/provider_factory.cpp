// The providers made at start-up: the PKCS#11 provider always, the CryptoPro
// provider when the CSP's packages are installed and its library loads.
#include "backend/source/provider_factory.h"

#include "backend/log.h"
#include "backend/source/providers/implementations/cryptopro_provider.h"
#include "backend/source/providers/implementations/pkcs_provider.h"
#include "backend/source/providers/package_probe.h"

#include <exception>
#include <utility>

namespace Backend {

ProviderBundle createProviders(std::shared_ptr<zorvana::pkcs11::Pkcs11> module,
                               std::shared_ptr<StoreSerialReader> serialReader) {
    ProviderBundle bundle;
    bundle.readWriteProvider = std::make_unique<PkcsProvider>(std::move(module), serialReader);
    if (cryptoProPackagesInstalled()) {
        try {
            bundle.readProviders.push_back(std::make_unique<CryptoProProvider>(std::move(serialReader)));
        } catch (const std::exception& e) {
            // The program runs without the CSP's containers; the foreign-object
            // check still tells the user interface that a token holds some.
            log(e.what());
        }
    }
    return bundle;
}

}  // namespace Backend

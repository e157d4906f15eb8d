// The composition root of the backend: one global instance owns every
// long-lived component, builds and wires them in a fixed order, stops them
// at shutdown and hands out references for the length of one call.
#pragma once

#include "backend/source/call_gate.h"
#include "backend/source/config/settings_manager.h"
#include "backend/source/dispatcher.h"
#include "backend/source/log_manager.h"
#include "backend/source/provider_manager.h"
#include "backend/source/store.h"
#include "backend/source/token_manager.h"
#include "backend/source/token_monitor.h"

#include <atomic>
#include <memory>

namespace zorvana::pkcs11 {
class Pkcs11;
}  // namespace zorvana::pkcs11

namespace Backend {

class Application {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // BackendException Zvpkcs11NotPresent when the module cannot be loaded
    // (nothing else is made), NotInitialized when a later step fails, or
    // CriticalError when that happens after an earlier deinitialize. Every
    // member is empty after a failure.
    void initialize();
    // Refuses new calls that reach the module or OpenSSL and waits for those
    // in flight before anything stops. Runs every step even when one fails, then rethrows the first
    // failure.
    void deinitialize();

    // Held by every call that reaches the token module, the object layer or
    // OpenSSL: NotInitialized once the backend is stopping.
    [[nodiscard]] CallGate::Pass enterCall() { return calls_.enter(); }

    // Empty references while the backend is not running.
    std::weak_ptr<SettingsManager> settingsManager() const;
    std::weak_ptr<ProviderManager> providerManager() const;
    std::weak_ptr<TokenManager> tokenManager() const;
    std::weak_ptr<TokenMonitor> tokenMonitor() const;
    std::weak_ptr<TokenPinStore> tokenPinStore() const;
    std::weak_ptr<TokenListReader> tokenListReader() const;
    std::weak_ptr<InvalidTokenStore> invalidTokenStore() const;
    std::weak_ptr<StoreReaderNameReader> storeReaderNameReader() const;
    std::weak_ptr<LogManager> logManager() const;
    std::shared_ptr<zorvana::pkcs11::Pkcs11> pkcs11() const;

private:
    void buildAndStart();
    void releaseMembers();

    // Released in reverse order: the token manager refers to the module
    // object without owning it, so the module object goes after it.
    std::shared_ptr<LogManager> logManager_;
    // Copied by worker threads while deinitialize may reset it.
    std::atomic<std::shared_ptr<SettingsManager>> settingsManager_;
    std::shared_ptr<zorvana::pkcs11::Pkcs11> module_;
    std::shared_ptr<TokenManager> tokenManager_;
    std::shared_ptr<ProviderManager> providerManager_;
    std::shared_ptr<TokenMonitor> tokenMonitor_;
    std::shared_ptr<Dispatcher> dispatcher_;
    std::shared_ptr<Store> store_;
    // Closed for good by deinitialize, before anything stops.
    CallGate calls_;
};

// The one Application of the process.
extern Application application;

}  // namespace Backend

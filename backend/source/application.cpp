#include "backend/source/application.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/object_parser.h"
#include "backend/source/provider_factory.h"
#include "pkcs11/pkcs11.h"
#include "pkcs11/scope_guard.h"
#include "pkcs11/vendor.h"

#include <exception>
#include <string>
#include <utility>

namespace Backend {

namespace p11 = zorvana::pkcs11;

Application application;

namespace {

// Each component is made with unique ownership and then shared, so each
// carries its own type's deleter.
template <typename T, typename... Args>
std::shared_ptr<T> makeComponent(Args&&... args) {
    return std::shared_ptr<T>(std::make_unique<T>(std::forward<Args>(args)...));
}

}  // namespace

void Application::initialize() {
    // A module object from an earlier run may still be referred to by the
    // components it is about to replace: it stays alive until they are gone.
    std::shared_ptr<p11::Pkcs11> previousModule;
    try {
        auto module = makeComponent<p11::Pkcs11>(std::string(p11::vendor::kModuleFileName));
        previousModule = std::exchange(module_, std::move(module));
    } catch (...) {
        throw BackendException(StatusCode::Zvpkcs11NotPresent);
    }

    try {
        buildAndStart();
    } catch (...) {
        log("Initialization failed");
        if (module_) module_->finalize();
        releaseMembers();
        if (derParser.isFinalized()) throw BackendException(StatusCode::CriticalError);
        throw BackendException(StatusCode::NotInitialized);
    }
}

void Application::buildAndStart() {
    store_ = std::make_shared<Store>();
    dispatcher_ = makeComponent<Dispatcher>(store_, module_);
    logManager_ = makeComponent<LogManager>();
    settingsManager_.store(makeComponent<SettingsManager>());
    tokenMonitor_ = makeComponent<TokenMonitor>(module_);
    ScopeFailureGuard stopMonitor([this] {
        if (tokenMonitor_) tokenMonitor_->Stop();
    });

    tokenManager_ = makeComponent<TokenManager>(*module_, store_, store_, store_, store_);
    ProviderBundle providers = createProviders(module_, store_);
    derParser.init();
    std::unique_ptr<ObjectParserInterface> objectParser = std::make_unique<ObjectParser>();
    providerManager_ = makeComponent<ProviderManager>(std::move(providers.readWriteProvider),
                                                      std::span(providers.otherReadWriteProviders),
                                                      std::span(providers.readProviders), store_, store_,
                                                      std::move(objectParser));
    ScopeFailureGuard stopLoading([this] {
        if (providerManager_) providerManager_->stopLoading();
    });

    tokenManager_->setEventCallback(tokenMonitor_->getEventHandler());
    // The order in which every token event is handled: token manager,
    // object cache, event queue; for a token that could not be taken in, the
    // object cache drops its record before the token manager drops the token.
    dispatcher_->connectTokenEventHandlers({tokenManager_->getEventHandler(),
                                            providerManager_->makeTokenEventHandler(),
                                            tokenMonitor_->getEventHandler()});
    dispatcher_->connectInvalidTokenHandlers(
        {providerManager_->makeInvalidTokenHandler(), tokenManager_->getFailEventHandler()});
    tokenMonitor_->Subscribe({dispatcher_->getEventHandler()});
    tokenMonitor_->Start();
}

// A monitoring thread that Start had already started holds its own
// reference to the monitor, so dropping ours cannot end the monitor early.
void Application::releaseMembers() {
    tokenMonitor_.reset();
    dispatcher_.reset();
    settingsManager_.store(nullptr);
    logManager_.reset();
    providerManager_.reset();
    tokenManager_.reset();
    store_.reset();
    module_.reset();
}

void Application::deinitialize() {
    std::exception_ptr firstFailure;
    const auto step = [&firstFailure](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!firstFailure) firstFailure = std::current_exception();
        }
    };

    // No call may be inside the module when it is finalised, nor inside
    // OpenSSL when it is cleaned up; later ones fail as for a stopped backend.
    step([this] { calls_.close(); });
    step([this] {
        if (providerManager_) providerManager_->stopLoading();
    });
    // Before Stop: finalising ends the monitoring thread's wait in the module.
    step([this] {
        if (module_) module_->finalize();
    });
    step([this] {
        if (tokenMonitor_) tokenMonitor_->Stop();
    });
    step([this] { settingsManager_.store(nullptr); });
    step([this] { logManager_.reset(); });
    step([] { derParser.deinit(); });

    if (firstFailure) std::rethrow_exception(firstFailure);
}

std::weak_ptr<SettingsManager> Application::settingsManager() const { return settingsManager_.load(); }
std::weak_ptr<ProviderManager> Application::providerManager() const { return providerManager_; }
std::weak_ptr<TokenManager> Application::tokenManager() const { return tokenManager_; }
std::weak_ptr<TokenMonitor> Application::tokenMonitor() const { return tokenMonitor_; }
std::weak_ptr<TokenPinStore> Application::tokenPinStore() const { return store_; }
std::weak_ptr<TokenListReader> Application::tokenListReader() const { return store_; }
std::weak_ptr<InvalidTokenStore> Application::invalidTokenStore() const { return store_; }
std::weak_ptr<StoreReaderNameReader> Application::storeReaderNameReader() const { return store_; }
std::weak_ptr<LogManager> Application::logManager() const { return logManager_; }
std::shared_ptr<p11::Pkcs11> Application::pkcs11() const { return module_; }

}  // namespace Backend

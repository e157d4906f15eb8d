// Start and stop of the backend, the token list and the event wait.
#include "backend/backend_interface.h"

#include "backend/source/backend_interface_frame.h"
#include "backend/log.h"
#include "backend/source/pcsc_probe.h"

#include <string>

namespace Backend {

using detail::convertFailures;
using detail::lockComponent;

// Reports its failures without the converter: only a missing PC/SC service
// or token module keep their own classes.
void initBackend() {
    try {
        checkPcsc();
        application.initialize();
        return;
    } catch (const BackendException& e) {
        if (e.code() == static_cast<int>(StatusCode::Zvpkcs11NotPresent)) throw Zvpkcs11NotPresentException();
        if (e.code() == static_cast<int>(StatusCode::PcscdNotPresent)) throw PcscdNotPresentException();
        log("Application is not initialized because of error: " + std::to_string(e.code()));
    } catch (const std::exception& e) {
        log(std::string("Application is not initialized because of error: ") + e.what());
    } catch (...) {
        log("Application is not initialized because of unknown error");
    }
    throw NotInitializedException();
}

void deinitBackend() {
    convertFailures([] { application.deinitialize(); });
}

std::vector<Types::tid_t> getTokenList() {
    return convertFailures([] { return lockComponent(application.tokenListReader())->getTokenIds(); });
}

Types::TokenEvent waitForTokenEvent() {
    return convertFailures([] {
        // Held for the whole wait: a stop meanwhile wakes it with its status.
        const std::shared_ptr<TokenMonitor> monitor = lockComponent(application.tokenMonitor());
        Types::TokenEvent event;
        const StatusCode status = monitor->WaitForTokenEvents(event);
        if (status != StatusCode::Success) throw BackendException(status);
        return event;
    });
}

}  // namespace Backend

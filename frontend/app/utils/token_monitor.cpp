/*
 * Turns backend token events into Qt signals. start emits tokenAdded for the present tokens on the
 * calling thread, then launches a std::thread running monitoring. That thread blocks in
 * Backend::waitForTokenEvent and emits one signal per event. Only the interrupt exception ends the
 * loop; other failures are logged and followed by a pause. The destructor joins the thread.
 */
#include "frontend/app/utils/token_monitor.h"

#include "backend/backend_interface.h"
#include "backend/log.h"

#include <exception>
#include <string>

namespace Utils {

namespace {

void logWaitFailure(const char* what) noexcept
{
    // The concatenation allocates and may throw; the fallback logs a fixed text without building a
    // string.
    try {
        Backend::log(std::string("Error (") + what + ")");
    } catch (...) {
        Backend::log("Error");
    }
}

}  // namespace

TokenMonitor::TokenMonitor(QObject* parent) : QObject(parent) {}

TokenMonitor::~TokenMonitor()
{
    if (monitorThread.joinable()) monitorThread.join();
}

void TokenMonitor::start()
{
    try {
        for (const Backend::Types::tid_t token : Backend::getTokenList()) emit tokenAdded(token);
    } catch (...) {
        // Tokens not announced here arrive later only if the backend reports them.
    }
    // The thread starts only after the announcement, so tokenAdded for every present token is
    // emitted before any event from the thread.
    monitorThread = std::thread(&TokenMonitor::monitoring, this);
}

void TokenMonitor::monitoring() noexcept
{
    for (;;) {
        try {
            emitEvent(Backend::waitForTokenEvent());
            // A successful wait skips the pause and waits again at once.
            continue;
        } catch (const Backend::TokenManagerInterruptMonitoringException&) {
            // Any other exception type is logged below and the loop goes on.
            return;  // the backend stopped: the only way out
        } catch (const std::exception& e) {
            logWaitFailure(e.what());
        } catch (...) {
            Backend::log("Unknown error");
        }
        std::this_thread::sleep_for(kPauseAfterFailedWait);
    }
}

void TokenMonitor::emitEvent(const Backend::Types::TokenEvent& event)
{
    using Type = Backend::Types::TokenEvent::Type;
    switch (event.type) {
    case Type::Added:
        emit tokenAdded(event.tid);
        break;
    case Type::Removed:
        emit tokenRemoved(event.tid);
        break;
    case Type::InfoUpdated:
        emit tokenUpdated(event.tid);
        break;
    case Type::LoginStateChanged:
        emit loginStateUpdate(event.tid);
        break;
    default:
        // An unknown kind emits nothing but does not stop the loop.
        break;  // a kind this window does not know
    }
}

}  // namespace Utils

// The bridge from the backend's token events to the window: a thread of its
// own waits for each event and turns it into one of the signals below. The
// object lives on the GUI thread; receivers connect with Qt::QueuedConnection
// and so get the events there, in the order the backend queued them.
#pragma once

#include "backend/types.h"

#include <QObject>

#include <chrono>
#include <thread>

namespace Utils {

class TokenMonitor : public QObject {
    Q_OBJECT

public:
    explicit TokenMonitor(QObject* parent = nullptr);
    // Joins the thread, which ends once the backend is stopped: stop the
    // backend (Backend::deinitBackend) before destroying a started monitor.
    ~TokenMonitor() override;

    TokenMonitor(const TokenMonitor&) = delete;
    TokenMonitor& operator=(const TokenMonitor&) = delete;

    // Announces the tokens present now as tokenAdded, then starts the thread.
    // Call once, after Backend::initBackend succeeded.
    void start();

    // How long the thread rests after a failed wait before it waits again,
    // so that a backend that keeps failing does not keep a core busy.
    static constexpr std::chrono::milliseconds kPauseAfterFailedWait{100};

signals:
    // A token was inserted, or was present when monitoring started.
    void tokenAdded(Backend::Types::tid_t token);
    // A token was removed; its id is not used again.
    void tokenRemoved(Backend::Types::tid_t token);
    // A token's information (label, retry counters, ...) changed.
    void tokenUpdated(Backend::Types::tid_t token);
    // Someone logged in to or out of a token.
    void loginStateUpdate(Backend::Types::tid_t token);

private:
    // The thread's body: waits for events until the backend stops monitoring.
    void monitoring() noexcept;
    void emitEvent(const Backend::Types::TokenEvent& event);

    std::thread monitorThread;
};

}  // namespace Utils

// Receives the token monitor's four signals the way the main window does:
// queued, by an object of the GUI thread, and keeps them in arrival order.
#pragma once

#include "frontend/app/utils/token_monitor.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <vector>

namespace bridge_test {

// The four kinds, in the order the names table in operator<< indexes them, so a new kind needs a
// name there too.
enum class Signal { Added, Removed, Updated, LoginState };

// One arrival; the defaulted equality lets waitFor search for it and lets tests compare whole
// vectors of them.
struct Received {
    Signal signal;
    Backend::Types::tid_t token;
    bool operator==(const Received&) const = default;
};

// Gives readable gtest failure text: {Signal::Updated, 7} prints as tokenUpdated(7), the enum's
// value 2 picking the third name.
inline std::ostream& operator<<(std::ostream& out, const Received& received)
{
    static const char* const names[] = {"tokenAdded", "tokenRemoved", "tokenUpdated", "loginStateUpdate"};
    return out << names[static_cast<int>(received.signal)] << "(" << received.token << ")";
}

class SignalRecorder {
public:
    static constexpr int kTimeoutMs = 30000;

    // One queued connection per signal, all delivered to the same context object.
    explicit SignalRecorder(Utils::TokenMonitor& monitor)
    {
        listen(monitor, &Utils::TokenMonitor::tokenAdded, Signal::Added);
        listen(monitor, &Utils::TokenMonitor::tokenRemoved, Signal::Removed);
        listen(monitor, &Utils::TokenMonitor::tokenUpdated, Signal::Updated);
        listen(monitor, &Utils::TokenMonitor::loginStateUpdate, Signal::LoginState);
    }
    // Fails the test if any slot ran on a thread other than the application's main thread.
    ~SignalRecorder() { EXPECT_EQ(offGuiThread, 0) << "signals handled off the GUI thread"; }

    const std::vector<Received>& received() const { return arrived; }

    // Run the GUI thread's event loop until the signal, or so many arrived, arrived.
    void waitFor(const Received& expected)
    {
        // qWaitFor spins the event loop, and queued slots run only then, so arrived grows only
        // during these waits; a failed ASSERT returns from waitFor alone, not from the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::find(arrived, expected) != arrived.end(); }, kTimeoutMs))
            << "never received " << expected;
    }
    void waitForCount(std::size_t count)
    {
        // At least count, so arrivals beyond it also end the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= count; }, kTimeoutMs))
            << "received only " << arrived.size() << " of " << count << " arrived";
    }

private:
    void listen(Utils::TokenMonitor& monitor, void (Utils::TokenMonitor::*signal)(Backend::Types::tid_t),
                Signal kind)
    {
        // With window as context and a queued connection, the lambda runs in window's thread
        // through its event loop, even when the monitor emits from its own thread; right after
        // start() nothing has arrived yet.
        QObject::connect(
            &monitor, signal, &window,
            [this, kind](Backend::Types::tid_t token) {
                arrived.push_back({kind, token});
                // The arrival is kept either way; only the count tells the destructor where it
                // ran.
                if (QThread::currentThread() != qApp->thread()) ++offGuiThread;
            },
            Qt::QueuedConnection);
    }

    // Lives in the thread that built the recorder; its destruction removes the connections, so no
    // queued slot reaches a destroyed recorder.
    QObject window;
    std::vector<Received> arrived;
    int offGuiThread = 0;
};

}  // namespace bridge_test

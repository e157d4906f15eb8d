// The front-end token monitor on the real backend over the stand-in's demo
// tokens: tokens inserted and removed with zv-softtoken, logins and label
// changes arrive as signals queued to the GUI thread, in order; stopping the
// backend ends the monitor's thread. A process can start the backend only
// once, so CTest runs each case in a process of its own.
#include "frontend/app/utils/token_monitor.h"

#include "backend/source/backend_interface.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/log_capture.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace interface_test;
using Backend::Types::tid_t;

enum class Signal { Added, Removed, Updated, LoginState };

struct Received {
    Signal signal;
    tid_t token;
    bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Received& received)
{
    static const char* const names[] = {"tokenAdded", "tokenRemoved", "tokenUpdated", "loginStateUpdate"};
    return out << names[static_cast<int>(received.signal)] << "(" << received.token << ")";
}

constexpr int kTimeoutMs = 30000;

// A monitor whose four signals are received the way the main window receives
// them: queued, by an object of the GUI thread.
class TokenMonitorTest : public testing::Test {
protected:
    TokenMonitorTest()
    {
        tool({"demo"});
        const auto record = [this](Signal signal) {
            return [this, signal](tid_t token) {
                received.push_back({signal, token});
                if (QThread::currentThread() != qApp->thread()) ++offGuiThread;
            };
        };
        QObject::connect(monitor.get(), &Utils::TokenMonitor::tokenAdded, &window, record(Signal::Added),
                         Qt::QueuedConnection);
        QObject::connect(monitor.get(), &Utils::TokenMonitor::tokenRemoved, &window, record(Signal::Removed),
                         Qt::QueuedConnection);
        QObject::connect(monitor.get(), &Utils::TokenMonitor::tokenUpdated, &window, record(Signal::Updated),
                         Qt::QueuedConnection);
        QObject::connect(monitor.get(), &Utils::TokenMonitor::loginStateUpdate, &window, record(Signal::LoginState),
                         Qt::QueuedConnection);
    }

    ~TokenMonitorTest() override
    {
        stopBackend();
        EXPECT_EQ(offGuiThread, 0);
    }

    // The window's shutdown order: the backend first, then the monitor, whose
    // destructor joins its thread. Also run after a failed assertion, since a
    // started monitor ends only with the backend.
    void stopBackend()
    {
        if (!monitor) return;
        try {
            Backend::deinitBackend();
        } catch (const Backend::BackendInterfaceException& e) {
            ADD_FAILURE() << "deinitBackend: " << e.what();
        }
        monitor.reset();
    }

    // Run the GUI thread's event loop until the signal, or so many signals, arrived.
    void waitFor(const Received& expected)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::find(received, expected) != received.end(); }, kTimeoutMs))
            << "never received " << expected;
    }
    void waitForCount(std::size_t count)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= count; }, kTimeoutMs))
            << "received only " << received.size() << " of " << count << " signals";
    }

    // First, so it outlives every thread that may still log.
    LogCapture log;
    Folders folders;
    QObject window;
    std::unique_ptr<Utils::TokenMonitor> monitor = std::make_unique<Utils::TokenMonitor>();
    std::vector<Received> received;
    int offGuiThread = 0;
};

TEST_F(TokenMonitorTest, EventsArriveQueuedOnTheGuiThreadInOrder)
{
    ASSERT_NO_THROW(Backend::initBackend());
    const auto present = Backend::getTokenList();
    ASSERT_EQ(present.size(), 6u);

    // The tokens present are announced at once, but reach the window only
    // through its event loop.
    monitor->start();
    EXPECT_TRUE(received.empty());
    std::vector<Received> expected;
    for (const tid_t token : present) expected.push_back({Signal::Added, token});
    waitForCount(expected.size());

    const tid_t named = tokenWithSerial(kNamedKey);
    tool({"remove", "named-key"});
    waitFor(expected.emplace_back(Signal::Removed, named));
    tool({"insert", "named-key"});
    waitForCount(expected.size() + 1);
    const tid_t namedAgain = tokenWithSerial(kNamedKey);
    EXPECT_GT(namedAgain, named);
    expected.push_back({Signal::Added, namedAgain});

    // Operations queue their events in the calling thread, in this order; a
    // token's first notification also announces its information.
    const tid_t flash = tokenWithSerial(kFlashKey);
    Backend::login(flash, Backend::UserType::Admin, kAdminPin);
    Backend::setTokenLabel(flash, "Bridged");
    Backend::logout(flash);
    expected.push_back({Signal::Updated, flash});
    expected.push_back({Signal::LoginState, flash});
    expected.push_back({Signal::Updated, flash});
    expected.push_back({Signal::LoginState, flash});
    waitForCount(expected.size());

    EXPECT_EQ(received, expected);
}

TEST_F(TokenMonitorTest, StoppingTheBackendEndsTheThread)
{
    ASSERT_NO_THROW(Backend::initBackend());
    monitor->start();
    const tid_t flash = tokenWithSerial(kFlashKey);
    Backend::login(flash, Backend::UserType::User, kUserPin);
    waitFor({Signal::LoginState, flash});

    // The thread is back in its wait, which the stop ends: the join returns.
    stopBackend();
}

// Started before the backend (which the window never does): nothing to
// announce and every wait fails, yet the thread runs, rests between failures
// and takes events once the backend is up.
TEST_F(TokenMonitorTest, FailedWaitsAreLoggedAtAPace)
{
    const auto failures = [this] {
        const auto texts = log.texts();
        return std::ranges::count(texts, "Error (NotInitialized)");
    };
    monitor->start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());

    // Not an assertion: the thread ends only once the backend has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures() > 0; }, kTimeoutMs));
    const auto since = std::chrono::steady_clock::now();
    const auto before = failures();
    QTest::qWait(500);
    const auto after = failures();
    const auto elapsed = std::chrono::steady_clock::now() - since;
    // Every failed wait is followed by a rest of at least the pause.
    EXPECT_LE(after - before, elapsed / Utils::TokenMonitor::kPauseAfterFailedWait + 1);
    EXPECT_GT(after, before);

    ASSERT_NO_THROW(Backend::initBackend());
    const tid_t named = tokenWithSerial(kNamedKey);
    tool({"remove", "named-key"});
    waitFor({Signal::Removed, named});
}

}  // namespace

// The front-end token monitor on the real backend over the stand-in's demo
// tokens: tokens inserted and removed with zv-softtoken, logins and label
// changes arrive as signals queued to the GUI thread, in order; stopping the
// backend ends the monitor's thread. A process can start the backend only
// once, so CTest runs each case in a process of its own.
#include "frontend/app/utils/token_monitor.h"

#include "backend/backend_interface.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/log_capture.h"
#include "tests/frontend/app/signal_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace bridge_test {
namespace {

using namespace interface_test;
using Backend::Types::tid_t;

class TokenMonitorTest : public testing::Test {
protected:
    TokenMonitorTest() { tool({"demo"}); }

    ~TokenMonitorTest() override { stopBackend(); }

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

    // First, so it outlives every backend thread that may still log.
    LogCapture log;
    Folders folders;
    std::unique_ptr<Utils::TokenMonitor> monitor = std::make_unique<Utils::TokenMonitor>();
    SignalRecorder window{*monitor};
};

TEST_F(TokenMonitorTest, EventsArriveQueuedOnTheGuiThreadInOrder)
{
    ASSERT_NO_THROW(Backend::initBackend());
    const auto present = Backend::getTokenList();
    ASSERT_EQ(present.size(), 6u);

    // The tokens present are announced at once, but reach the window only
    // through its event loop.
    monitor->start();
    EXPECT_TRUE(window.received().empty());
    std::vector<Received> expected;
    for (const tid_t token : present) expected.push_back({Signal::Added, token});
    window.waitForCount(expected.size());

    const tid_t named = tokenWithSerial(kNamedKey);
    tool({"remove", "named-key"});
    window.waitFor(expected.emplace_back(Signal::Removed, named));
    tool({"insert", "named-key"});
    window.waitForCount(expected.size() + 1);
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
    window.waitForCount(expected.size());

    EXPECT_EQ(window.received(), expected);
}

TEST_F(TokenMonitorTest, StoppingTheBackendEndsTheThread)
{
    ASSERT_NO_THROW(Backend::initBackend());
    monitor->start();
    const tid_t flash = tokenWithSerial(kFlashKey);
    Backend::login(flash, Backend::UserType::User, kUserPin);
    window.waitFor({Signal::LoginState, flash});

    // The thread is back in its wait, which the stop ends: the join returns.
    stopBackend();
}

}  // namespace
}  // namespace bridge_test

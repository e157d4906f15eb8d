// The front-end token monitor meeting failures that the running backend does
// not produce on demand. This program stands in for the backend's token list
// and event wait (linked in place of the backend's own), scripted per test;
// the real backend drives the monitor in token_monitor_test.cpp.
#include "frontend/app/utils/token_monitor.h"

#include "backend/backend_interface.h"
#include "tests/backend/log_capture.h"
#include "tests/frontend/app/signal_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace bridge_test {
namespace {

using Backend::Types::TokenEvent;
using Backend::Types::tid_t;
using Clock = std::chrono::steady_clock;

// What the stand-in calls answer: the token list, and one step per wait;
// with no step left a wait blocks until the backend "stops".
struct BackendScript {
    std::function<std::vector<tid_t>()> tokenList;
    std::deque<std::function<TokenEvent()>> waits;
    bool stopped = false;
    std::vector<Clock::time_point> waitStarts;
    std::mutex mutex;
    std::condition_variable changed;

    void stop()
    {
        std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    std::vector<Clock::time_point> waitStartTimes()
    {
        std::lock_guard lock(mutex);
        return waitStarts;
    }
};

BackendScript* script = nullptr;

}  // namespace
}  // namespace bridge_test

namespace Backend {

std::vector<Types::tid_t> getTokenList()
{
    return bridge_test::script->tokenList();
}

Types::TokenEvent waitForTokenEvent()
{
    auto& script = *bridge_test::script;
    std::unique_lock lock(script.mutex);
    script.waitStarts.push_back(bridge_test::Clock::now());
    script.changed.wait(lock, [&] { return script.stopped || !script.waits.empty(); });
    if (script.waits.empty()) throw TokenManagerInterruptMonitoringException();
    const auto step = std::move(script.waits.front());
    script.waits.pop_front();
    lock.unlock();
    return step();
}

}  // namespace Backend

namespace bridge_test {
namespace {

class TokenMonitorFaults : public testing::Test {
protected:
    TokenMonitorFaults() { script = &backend; }
    ~TokenMonitorFaults() override
    {
        backend.stop();
        monitor.reset();
        script = nullptr;
    }

    static std::function<TokenEvent()> event(tid_t token, std::uint32_t type)
    {
        return [=] { return TokenEvent{token, static_cast<TokenEvent::Type>(type)}; };
    }

    LogCapture log;
    BackendScript backend;
    std::unique_ptr<Utils::TokenMonitor> monitor = std::make_unique<Utils::TokenMonitor>();
    SignalRecorder window{*monitor};
};

TEST_F(TokenMonitorFaults, AnnouncementsComeFirstInListOrder)
{
    backend.tokenList = [] { return std::vector<tid_t>{4, 1, 9}; };
    backend.waits.push_back(event(12, 0));
    backend.waits.push_back(event(4, 1));
    monitor->start();
    window.waitForCount(5);
    EXPECT_EQ(window.received(), (std::vector<Received>{{Signal::Added, 4},
                                                         {Signal::Added, 1},
                                                         {Signal::Added, 9},
                                                         {Signal::Added, 12},
                                                         {Signal::Removed, 4}}));
}

TEST_F(TokenMonitorFaults, FailedWaitsAreLoggedAndPacedAndUnknownKindsDropped)
{
    backend.tokenList = []() -> std::vector<tid_t> { throw Backend::NotInitializedException(); };
    backend.waits.push_back([]() -> TokenEvent { throw std::runtime_error("queue broken"); });
    backend.waits.push_back([]() -> TokenEvent { throw 42; });
    backend.waits.push_back(event(7, 5));
    backend.waits.push_back(event(7, 2));
    backend.waits.push_back(event(7, 3));

    // A failed token list ends the announcements, not the start.
    monitor->start();
    window.waitForCount(2);
    EXPECT_EQ(window.received(), (std::vector<Received>{{Signal::Updated, 7}, {Signal::LoginState, 7}}));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Error (queue broken)", "Unknown error"}));

    // The thread rests after each failed wait before it waits again.
    const auto starts = backend.waitStartTimes();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_GE(starts[1] - starts[0], Utils::TokenMonitor::kPauseAfterFailedWait);
    EXPECT_GE(starts[2] - starts[1], Utils::TokenMonitor::kPauseAfterFailedWait);

    // The stop ends the thread: the join returns.
    backend.stop();
    monitor.reset();
}

}  // namespace
}  // namespace bridge_test

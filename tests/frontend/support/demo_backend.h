// The real backend over the token-module stand-in for a whole test program:
// the tokens written into a private state folder and HOME, the backend
// started once when the program starts. A process can start the backend only
// once, so a program whose cases each need a fresh backend is registered
// with zv_add_qt_test (CTest runs each case in a process of its own).
//
//   [[maybe_unused]] testing::Environment* const backend = FrontendTest::addDemoBackend();
#pragma once

#include "backend/backend_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace interface_test {
class Folders;
}

namespace FrontendTest {

class DemoBackend : public testing::Environment {
public:
    // Fills the state folder before the backend starts.
    using TokenWriter = std::function<void()>;
    // `zv-softtoken demo`.
    static void demoTokens();

    explicit DemoBackend(TokenWriter writeTokens = demoTokens);
    ~DemoBackend() override;

    void SetUp() override;
    // Background calls still running (on Qt's global thread pool) end before
    // the backend stops; then the folders go.
    void TearDown() override;

    // The state folder and HOME of the running backend.
    static const interface_test::Folders& folders();

private:
    TokenWriter writeTokens;
    std::unique_ptr<interface_test::Folders> folders_;
};

// Whether the PIN logs the user in on the token (whoever was logged in is
// logged out first, the user afterwards).
bool logsIn(Backend::Types::tid_t token, Backend::UserType user, const std::string& pin);

// Registers a DemoBackend for the whole program; the environment is gtest's.
testing::Environment* addDemoBackend(DemoBackend::TokenWriter writeTokens = DemoBackend::demoTokens);

} // namespace FrontendTest

/*
 * Runs the real backend over demo tokens as a gtest global environment. SetUp makes fresh folders,
 * publishes them through a file-level pointer, runs the token writer and starts the backend.
 * TearDown waits for Qt's global thread pool, stops the backend and drops the folders. folders()
 * reads that pointer, so it works only between SetUp and TearDown.
 */
#include "tests/frontend/support/demo_backend.h"

#include "backend/backend_interface.h"
#include "tests/backend/interface/interface_support.h"

#include <QThreadPool>

#include <stdexcept>

namespace FrontendTest {

namespace {
const interface_test::Folders* runningFolders = nullptr;
} // namespace

void DemoBackend::demoTokens()
{
    interface_test::tool({"demo"});
}

DemoBackend::DemoBackend(TokenWriter writeTokens)
    : writeTokens(std::move(writeTokens))
{
}

DemoBackend::~DemoBackend() = default;

void DemoBackend::SetUp()
{
    folders_ = std::make_unique<interface_test::Folders>();
    runningFolders = folders_.get();
    writeTokens();
    // If the writer hit a fatal assertion, the backend is not started over half-written tokens.
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_NO_THROW(Backend::initBackend());
}

void DemoBackend::TearDown()
{
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_NO_THROW(Backend::deinitBackend());
    runningFolders = nullptr;
    folders_.reset();
}

const interface_test::Folders& DemoBackend::folders()
{
    if (runningFolders == nullptr) throw std::logic_error("no demo backend is running");
    return *runningFolders;
}

bool logsIn(Backend::Types::tid_t token, Backend::UserType user, const std::string& pin)
{
    try {
        // Any session already open is closed first, so a failed login means the PIN was refused.
        if (Backend::getAccessLevel(token) != Backend::Types::Token::AccessLevel::NotLoggedIn) Backend::logout(token);
        Backend::login(token, user, pin);
        Backend::logout(token);
        return true;
    } catch (const Backend::BackendInterfaceException&) {
        return false;
    }
}

testing::Environment* addDemoBackend(DemoBackend::TokenWriter writeTokens)
{
    return testing::AddGlobalTestEnvironment(new DemoBackend(std::move(writeTokens)));
}

} // namespace FrontendTest

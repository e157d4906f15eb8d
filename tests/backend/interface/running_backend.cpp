/*
 * Registers one global environment whose SetUp prepares folders and tokens before initBackend, so
 * its first scan sees them, and whose TearDown stops the backend before the folders go.
 */
#include <gtest/gtest.h>

#include "running_backend.h"

namespace interface_test {

void RunningBackend::SetUp() {
    folders_ = std::make_unique<Folders>();
    tool({"demo"});
    cloneToken("classic-key", "zz-broken", "3A5F00FF", dropTokenInfoObject);
    ASSERT_NO_THROW(Backend::initBackend());
}

void RunningBackend::TearDown() {
    EXPECT_NO_THROW(Backend::deinitBackend());
    folders_.reset();
}

namespace {
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new RunningBackend);
}  // namespace

}  // namespace interface_test

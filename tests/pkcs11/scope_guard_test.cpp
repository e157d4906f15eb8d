#include "pkcs11/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Counts {
    int always = 0, failure = 0, success = 0;
};

void leave(Counts& counts, bool throwing) {
    ScopeGuard always([&] { ++counts.always; });
    ScopeFailureGuard failure([&] { ++counts.failure; });
    ScopeSuccessGuard success([&] { ++counts.success; });
    if (throwing) throw std::runtime_error("leaving");
}

// A guard made while another exception is already unwinding must judge by
// exceptions thrown after it was made, not by the one already in flight.
struct GuardsInDestructor {
    Counts& counts;
    ~GuardsInDestructor() { leave(counts, false); }
};

}  // namespace

TEST(ScopeGuards, RunOnlyOnTheirKindOfExit) {
    Counts normal;
    leave(normal, false);
    EXPECT_EQ(normal.always, 1);
    EXPECT_EQ(normal.failure, 0);
    EXPECT_EQ(normal.success, 1);

    Counts failed;
    EXPECT_THROW(leave(failed, true), std::runtime_error);
    EXPECT_EQ(failed.always, 1);
    EXPECT_EQ(failed.failure, 1);
    EXPECT_EQ(failed.success, 0);

    Counts nested;
    try {
        GuardsInDestructor guards{nested};
        throw std::logic_error("outer");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(nested.failure, 0);
    EXPECT_EQ(nested.success, 1);
}

TEST(ScopeGuards, ActionExceptionsAreReportedAndSwallowed) {
    testing::internal::CaptureStderr();
    bool continued = false;
    {
        ScopeGuard guard([] { throw std::runtime_error("closing failed"); });
    }
    continued = true;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "closing failed\n");
    EXPECT_TRUE(continued);

    testing::internal::CaptureStderr();
    {
        ScopeSuccessGuard guard([] { throw 42; });
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "An error occured in scope guard\n");

    // The failure guard's action runs during unwinding; its own exception
    // must not terminate the program, and the original exception arrives.
    testing::internal::CaptureStderr();
    EXPECT_THROW(
        {
            ScopeFailureGuard guard([] { throw std::runtime_error("cleanup failed"); });
            throw std::invalid_argument("original");
        },
        std::invalid_argument);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cleanup failed\n");
}

// A slot whose backend call fails logs what failed, the exception's own text
// after the fixed message, so a support request can say which call broke.
// The backend is never started here: every settings call fails.
#include "frontend/app/settings_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/primitives/option_switch.h"
#include "tests/backend/log_capture.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace {

std::string failureOfEnablingControlMode()
{
    try {
        Backend::enableGodMode("");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(FailureLog, AFailingSlotLogsTheExceptionText)
{
    const std::string failure = failureOfEnablingControlMode();
    ASSERT_FALSE(failure.empty()) << "without a backend the call fails with a text";

    LogCapture log;
    SettingsDialog dialog;
    auto* toggle = dialog.findChild<Primitives::OptionSwitch*>();
    ASSERT_NE(toggle, nullptr);
    toggle->click();

    EXPECT_TRUE(log.contains("SettingsDialog: a setting was not changed: " + failure))
        << testing::PrintToString(log.texts());
}

} // namespace

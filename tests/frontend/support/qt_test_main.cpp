// main of every window test: one QApplication for the whole program, texts as
// message ids unless a test switches to the catalogue.
#include "tests/frontend/support/qt_test_env.h"
#include "tests/frontend/support/xvfb_display.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

// Sanitizer builds. Qt and the C++ runtime are not built with the
// sanitizers: what Qt's offscreen platform leaves allocated at exit is Qt's.
// The thread sanitizer sees none of the locks inside Qt, so it ignores what
// Qt's own code does through its interceptors; where our code hands work to
// Qt's pool and takes results back, frontend/app/utils/sanitizer_hand_over.h
// marks the hand-overs.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

namespace {

// Tests that must read the X screen itself (what a partial repaint leaves
// there, which a widget's own picture never shows) draw through Qt's X11
// platform on a private Xvfb, started before the application object.
std::unique_ptr<zv_support::XvfbDisplay> ownDisplayIfAsked()
{
    if (qEnvironmentVariableIntValue("ZV_TEST_OWN_DISPLAY") != 1 || GTEST_FLAG_GET(list_tests)) return nullptr;
    auto display = std::make_unique<zv_support::XvfbDisplay>();
    for (const std::string& setting : display->environment()) {
        const auto equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    // The window paints with the raster engine; a GL driver only costs time.
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    return display;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::useMessageIds();
    const std::unique_ptr<zv_support::XvfbDisplay> display = ownDisplayIfAsked();
    // Other widget tests never need a display (test discovery runs this too).
    if (display == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}

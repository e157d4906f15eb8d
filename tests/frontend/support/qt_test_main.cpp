// main of every window test: one QApplication for the whole program, texts as
// message ids unless a test switches to the catalogue.
#include "tests/frontend/support/qt_test_env.h"

#include <QApplication>

#include <gtest/gtest.h>

// Sanitizer builds. Qt and the C++ runtime are not built with the
// sanitizers: what Qt's offscreen platform leaves allocated at exit is Qt's,
// and the thread sanitizer sees neither the locks inside Qt (its queues,
// futures and thread pool) nor the count of an exception_ptr. So it ignores
// what Qt's own code does, and neither a task handed to a pool thread nor the
// result a future hands back is taken for a race (see also
// frontend/app/utils/res_holder.h).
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
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_suppressions()
{
    return "race:QtConcurrent::StoredFunctorCall0<*>::StoredFunctorCall0\n"
           "race:QtPrivate::ResultStoreBase\n"
           "race:QtPrivate::ResultItem\n"
           "race:QFutureInterface\n"
           "race:std::__exception_ptr::exception_ptr::_M_release\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::useMessageIds();
    // Widget tests never need a display (test discovery runs this too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

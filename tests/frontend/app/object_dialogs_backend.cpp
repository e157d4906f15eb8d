// The running backend of the object dialog tests: the demo tokens in a
// private state folder and HOME, the backend started once per process.
#include "tests/frontend/app/object_dialogs_test_support.h"

#include "backend/backend_interface.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"

#include <gtest/gtest.h>

namespace object_dialogs_test {

namespace {

[[maybe_unused]] testing::Environment* const environment = addDemoBackend();

} // namespace

const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path files = DemoBackend::folders().home() / "files";
        std::filesystem::create_directories(files);
        return files;
    }();
    return folder;
}

} // namespace object_dialogs_test

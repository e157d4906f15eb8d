// The running backend of the object dialog tests: the demo tokens in a
// private state folder and HOME, the backend started once per process.
#include "tests/frontend/app/object_dialogs_test_support.h"

#include "backend/backend_interface.h"
#include "tests/backend/interface/interface_support.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace object_dialogs_test {

namespace {

// The demo tokens in a private state folder, the backend started once.
class DemoBackend : public testing::Environment {
public:
    void SetUp() override
    {
        folders = std::make_unique<interface_test::Folders>();
        interface_test::tool({"demo"});
        std::filesystem::create_directories(scratch());
        ASSERT_NO_THROW(Backend::initBackend());
    }

    void TearDown() override
    {
        // Workers still running finish before the backend stops.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_NO_THROW(Backend::deinitBackend());
        folders.reset();
    }

    static std::unique_ptr<interface_test::Folders> folders;
};

std::unique_ptr<interface_test::Folders> DemoBackend::folders;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new DemoBackend);

} // namespace

const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = DemoBackend::folders->home() / "files";
    return folder;
}


} // namespace object_dialogs_test

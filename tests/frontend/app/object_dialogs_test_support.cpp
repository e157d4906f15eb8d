#include "tests/frontend/app/object_dialogs_test_support.h"

#include "backend/source/backend_interface.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPalette>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

namespace object_dialogs_test {

const std::filesystem::path kObjectsData = ZV_OBJECTS_DATA;
const std::filesystem::path kDemoData = ZV_SOFTTOKEN_DEMO_DIR;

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

bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void host(Primitives::Dialog& dialog)
{
    QPalette white;
    white.setBrush(QPalette::Window, HelmParams::instance().color(0));
    dialog.setPalette(white);
    dialog.resize(384, 600);
    dialog.show();
}

void screenshot(Primitives::Dialog& dialog, const QString& name)
{
    // Labels settle their wrapped height over a few layout passes, and the
    // buttons their 200 ms state animations.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QString path = TestEnv::saveScreenshot(dialog, name);
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
}

Primitives::StatusDialogPage* statusOverlay(const Primitives::Dialog& dialog)
{
    return dynamic_cast<Primitives::StatusDialogPage*>(dialog.overlay());
}

Primitives::StatusDialogPage* shownStatus(const Primitives::Dialog& dialog)
{
    if (dialog.overlay() != nullptr) return statusOverlay(dialog);
    return dynamic_cast<Primitives::StatusDialogPage*>(dialog.currentPage());
}

ShownStatus statusOf(const Primitives::Dialog& dialog)
{
    const auto* page = shownStatus(dialog);
    if (page == nullptr) return {};
    return {page->textLabel()->text(), page->titleLabel() != nullptr ? page->titleLabel()->text() : QString()};
}

ShownStatus waitForResult(const Primitives::Dialog& dialog)
{
    const bool ended = waitUntil([&] {
        const auto* page = shownStatus(dialog);
        // The spinner has no buttons; every result page has Close.
        return page != nullptr && !page->findChildren<Primitives::TextButton*>().isEmpty();
    });
    EXPECT_TRUE(ended) << "no result page";
    return statusOf(dialog);
}

QStringList buttonTexts(const Primitives::DialogPage& page)
{
    auto& mutablePage = const_cast<Primitives::DialogPage&>(page);
    QList<Primitives::TextButton*> buttons;
    for (auto* button : page.findChildren<Primitives::TextButton*>())
        if ((page.content() == nullptr || !page.content()->isAncestorOf(button)) && button->isVisibleTo(&mutablePage))
            buttons << button;
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList texts;
    for (auto* button : buttons) texts << button->text();
    return texts;
}

Primitives::TextButton* buttonNamed(const Primitives::DialogPage& page, const QString& text)
{
    for (auto* button : page.findChildren<Primitives::TextButton*>())
        if (button->text() == text) return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void PrintTo(const ShownStatus& status, std::ostream* out)
{
    *out << "{text \"" << status.text.toStdString() << "\", title \"" << status.title.toStdString() << "\"}";
}

} // namespace object_dialogs_test

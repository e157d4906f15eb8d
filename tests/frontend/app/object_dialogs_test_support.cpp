#include "tests/frontend/app/object_dialogs_test_support.h"

#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/import_cert_dialog.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/import_cert_page.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPalette>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

namespace object_dialogs_test {

const std::filesystem::path kObjectsData = ZV_OBJECTS_DATA;
const std::filesystem::path kDemoData = ZV_SOFTTOKEN_DEMO_DIR;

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

void chooseFile(ImportCertDialog& dialog, const std::filesystem::path& file)
{
    auto* page = dynamic_cast<Primitives::ImportCertPage*>(dialog.currentPage());
    ASSERT_NE(page, nullptr);
    page->chooseButton()->click();
    ASSERT_TRUE(page->chooser()->isVisible());
    page->chooser()->selectFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(page->chooser(), "accept");
    EXPECT_TRUE(dialog.importButton()->isEnabled());
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

AskPinDialog* pinPrompt(const Primitives::Dialog& dialog)
{
    return dynamic_cast<AskPinDialog*>(dialog.overlay());
}

bool waitForPinPrompt(const Primitives::Dialog& dialog)
{
    return waitUntil([&] { return pinPrompt(dialog) != nullptr; });
}

void enterPin(Primitives::Dialog& dialog, const char* pin)
{
    ASSERT_TRUE(waitForPinPrompt(dialog)) << "no PIN prompt";
    Primitives::AskPinPage* page = pinPrompt(dialog)->pinPage();
    QTest::keyClicks(page->pinField()->pinEdit(), QString::fromLatin1(pin));
    page->continueButton()->click();
}

void PrintTo(const ShownStatus& status, std::ostream* out)
{
    *out << "{text \"" << status.text.toStdString() << "\", title \"" << status.title.toStdString() << "\"}";
}

} // namespace object_dialogs_test

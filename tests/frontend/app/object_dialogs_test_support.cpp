/*
 * Turns the shared dialog-result helpers into ShownStatus values of text and title, and drives the
 * PIN prompt and the import file chooser through their real widgets, as a user would. statusOf
 * reads whatever status page is shown now, while waitForResult waits up to kDeadline for the
 * outcome page. chooseFile and enterPin click real buttons, so the dialog must be hosted first.
 */
#include "tests/frontend/app/object_dialogs_test_support.h"

#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/import_cert_dialog.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/import_cert_page.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>

namespace object_dialogs_test {

// Both folders come from build-time macros, so the tests do not depend on the working directory.
const std::filesystem::path kObjectsData = ZV_OBJECTS_DATA;
const std::filesystem::path kDemoData = ZV_SOFTTOKEN_DEMO_DIR;

ShownStatus statusOf(const Primitives::Dialog& dialog)
{
    const auto* page = shownStatus(dialog);
    // No status page gives an empty ShownStatus, which compares equal to ShownStatus{}.
    if (page == nullptr) return {};
    const Outcome outcome = outcomeOf(page);
    return {outcome.text, outcome.title};
}

ShownStatus waitForResult(const Primitives::Dialog& dialog, const std::source_location& where)
{
    // where is passed through, so a timeout is reported at the calling test's line and not here.
    const Outcome outcome = waitForOutcome(dialog, kDeadline, where);
    return {outcome.text, outcome.title};
}

void chooseFile(ImportCertDialog& dialog, const std::filesystem::path& file)
{
    // Fails the calling test if the import dialog's current page is not the file page.
    auto* page = dynamic_cast<Primitives::ImportCertPage*>(dialog.currentPage());
    ASSERT_NE(page, nullptr);
    page->chooseButton()->click();
    ASSERT_TRUE(page->chooser()->isVisible());
    page->chooser()->selectFile(QString::fromStdString(file.string()));
    // accept is invoked through Qt's meta-object system, as the chooser's OK would be. An enabled
    // import button afterwards shows that the choice reached the dialog.
    QMetaObject::invokeMethod(page->chooser(), "accept");
    EXPECT_TRUE(dialog.importButton()->isEnabled());
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file in binary. A file that cannot be opened gives an empty string.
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
    // Same steps as the PIN entry helper in object_dialogs_login_support.cpp: typed into the
    // prompt's edit, then Continue clicked.
    QTest::keyClicks(page->pinField()->pinEdit(), QString::fromLatin1(pin));
    page->continueButton()->click();
}

// gtest uses PrintTo to show both fields of a ShownStatus in failure messages.
void PrintTo(const ShownStatus& status, std::ostream* out)
{
    *out << "{text \"" << status.text.toStdString() << "\", title \"" << status.title.toStdString() << "\"}";
}

} // namespace object_dialogs_test

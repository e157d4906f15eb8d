// What the object dialog tests share beyond the shared window-test support:
// the status page shown as text and title, the PIN prompt, the import file
// choice, and the files of the import tests.
#pragma once

#include "frontend/primitives/dialog.h"
#include "frontend/primitives/status_dialog_page.h"
#include "tests/frontend/support/dialog_results.h"

#include <QString>

#include <filesystem>
#include <source_location>

class AskPinDialog;
class ImportCertDialog;

namespace object_dialogs_test {

// Hosting, waiting, result pages and buttons (tests/frontend/support).
using namespace FrontendTest;

// Import files made by the openssl CLI for the backend's tests; the PKCS#12
// files are protected with kContainerPassword.
extern const std::filesystem::path kObjectsData;
// The demo tokens' own certificates and keys.
extern const std::filesystem::path kDemoData;
inline constexpr char kContainerPassword[] = "objects-test";

// A private folder for files the test writes, in HOME of the demo backend
// (object_dialogs_backend.cpp); removed with it at the end of the process.
const std::filesystem::path& scratch();

// Text and title of the status page shown (FrontendTest::shownStatus);
// empty when there is none.
struct ShownStatus {
    QString text;
    QString title;
    bool operator==(const ShownStatus&) const = default;
};
ShownStatus statusOf(const Primitives::Dialog& dialog);
// Text and title of the result page, once shown (FrontendTest::waitForOutcome).
ShownStatus waitForResult(const Primitives::Dialog& dialog,
                          const std::source_location& where = std::source_location::current());

// The nested PIN prompt shown as overlay, or null.
AskPinDialog* pinPrompt(const Primitives::Dialog& dialog);
bool waitForPinPrompt(const Primitives::Dialog& dialog);
// Types the PIN into the nested PIN prompt (waited for) and submits it.
void enterPin(Primitives::Dialog& dialog, const char* pin);

// Picks the file on the import dialog's file page through its chooser.
void chooseFile(ImportCertDialog& dialog, const std::filesystem::path& file);

// The bytes of a file.
std::string bytesOf(const std::filesystem::path& path);

void PrintTo(const ShownStatus& status, std::ostream* out);

} // namespace object_dialogs_test

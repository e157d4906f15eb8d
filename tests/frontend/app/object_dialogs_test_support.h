// What the object dialog tests share: a dialog hosted at the side panel's
// size, waiting with a deadline, reading the status page shown, the PIN
// prompt, the import file choice, and the files of the import tests.
#pragma once

#include "frontend/primitives/dialog.h"
#include "frontend/primitives/status_dialog_page.h"

#include <QString>

#include <filesystem>
#include <functional>

class AskPinDialog;
class ImportCertDialog;

namespace Primitives {
class DialogPage;
class TextButton;
}

namespace object_dialogs_test {

// Import files made by the openssl CLI for the backend's tests; the PKCS#12
// files are protected with kContainerPassword.
extern const std::filesystem::path kObjectsData;
// The demo tokens' own certificates and keys.
extern const std::filesystem::path kDemoData;
inline constexpr char kContainerPassword[] = "objects-test";

// A private folder for files the test writes; removed at the end of the
// process (object_dialogs_backend.cpp, with the backend it starts).
const std::filesystem::path& scratch();

// Processes events until `done` holds; false after the deadline.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 60000);

// The dialog laid out as the side panel shows it, on white.
void host(Primitives::Dialog& dialog);
// Lets layouts settle, then saves <build>/screenshots/<name>.png.
void screenshot(Primitives::Dialog& dialog, const QString& name);

// The status page shown as overlay, or null.
Primitives::StatusDialogPage* statusOverlay(const Primitives::Dialog& dialog);
// The status page the dialog shows now (overlay, else top page), or null.
Primitives::StatusDialogPage* shownStatus(const Primitives::Dialog& dialog);
// Text and title of the status page shown; empty when there is none.
struct ShownStatus {
    QString text;
    QString title;
    bool operator==(const ShownStatus&) const = default;
};
ShownStatus statusOf(const Primitives::Dialog& dialog);
// Waits until a status page other than the spinner is shown and returns it.
ShownStatus waitForResult(const Primitives::Dialog& dialog);

// The page's bottom-row buttons, left to right, and one of them by its text.
QStringList buttonTexts(const Primitives::DialogPage& page);
Primitives::TextButton* buttonNamed(const Primitives::DialogPage& page, const QString& text);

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

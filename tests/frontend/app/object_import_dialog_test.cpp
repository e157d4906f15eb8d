// The object import dialog on the real backend over the demo tokens: a PEM,
// a DER and a PKCS#12 file imported through the pages each run asks for
// (password, User login, overwrite confirmation) and then seen by
// pkcs11-tool; a wrong password and a file that is no certificate end in
// their messages and change nothing; closing the login closes the dialog.
#include "frontend/app/import_cert_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/import_cert_page.h"
#include "frontend/primitives/import_password_page.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/app/object_dialogs_test_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

namespace object_dialogs_test {
namespace {

using namespace interface_test;
namespace fs = std::filesystem;

// The pages an import run can lead to, as the dialog shows them.
enum class Step { FilePage, PasswordPage, Login, Confirmation, Result };

// The step names collected in Outcome::steps and compared by the tests. "?" is returned only for a
// value outside the enum.
const char* nameOf(Step step)
{
    switch (step) {
    case Step::FilePage: return "file";
    case Step::PasswordPage: return "password";
    case Step::Login: return "login";
    case Step::Confirmation: return "confirmation";
    case Step::Result: return "result";
    }
    return "?";
}

// Any uncovered StatusDialogPage that is the current page counts as the overwrite question. Status
// pages shown as overlay are handled as results in nextStep.
Primitives::StatusDialogPage* confirmationPage(const Primitives::Dialog& dialog)
{
    return dialog.overlay() == nullptr ? dynamic_cast<Primitives::StatusDialogPage*>(dialog.currentPage()) : nullptr;
}

// Waits for the next page that needs the user (the spinner and pages seen
// already do not count) and names it. `previous` is guarded: a new page may
// take the address of one deleted meanwhile.
Step nextStep(const Primitives::Dialog& dialog, const QPointer<QWidget>& previous)
{
    // Result is the default, and is also what is returned when the wait times out.
    Step step = Step::Result;
    const bool shown = waitUntil([&] {
        // The PIN prompt counts only when it is a different overlay from the one already answered,
        // so one prompt is not reported twice.
        if (pinPrompt(dialog) != nullptr && dialog.overlay() != previous) {
            step = Step::Login;
            return true;
        }
        // Pages that are current count only when uncovered and new, which skips the file page that
        // was just left.
        if (dialog.overlay() == nullptr && dialog.currentPage() != previous) {
            if (dynamic_cast<Primitives::ImportPasswordPage*>(dialog.currentPage()) != nullptr) {
                step = Step::PasswordPage;
                return true;
            }
            if (confirmationPage(dialog) != nullptr) {
                step = Step::Confirmation;
                return true;
            }
        }
        // A status overlay becomes the result only once it has a TextButton; a status overlay
        // without buttons is still waited through.
        const auto* status = dynamic_cast<const Primitives::StatusDialogPage*>(dialog.overlay());
        if (status != nullptr && !status->findChildren<Primitives::TextButton*>().isEmpty()) {
            step = Step::Result;
            return true;
        }
        return false;
    });
    // A timeout fails the test here, and the caller then handles Step::Result and reads whatever
    // status is shown.
    EXPECT_TRUE(shown) << "the import stalled";
    return step;
}

// The widget the user sees: the overlay if there is one, else the current page. nextStep compares
// against this to skip what was already answered.
QWidget* shownWidget(const Primitives::Dialog& dialog)
{
    return dialog.overlay() != nullptr ? dialog.overlay() : dialog.currentPage();
}

// Drives one import dialog through its pages the way a user answers them;
// the steps met and the final status.
struct Outcome {
    // The answered steps in order, without the final result, e.g. {"password", "login",
    // "confirmation"} for a PKCS#12 file whose certificate is already on the token.
    std::vector<std::string> steps;
    ShownStatus result;
    // How often certificateImported was emitted; left at 0 when the confirmation is refused.
    int imported = 0;
};

struct Answers {
    std::string password;
    // false makes importFile stop at the overwrite question instead of clicking Confirm.
    bool confirm = true;
    // Called with the dialog at each step before it is answered (pictures).
    std::function<void(ImportCertDialog&, Step)> look = {};
};

Answers withPassword(const char* password)
{
    return {password, true};
}

// No password, and the overwrite question is refused.
Answers refusingToOverwrite()
{
    return {{}, false};
}

Outcome importFile(ImportCertDialog& dialog, const fs::path& file, const Answers& answers)
{
    Outcome outcome;
    QSignalSpy imported(&dialog, &ImportCertDialog::certificateImported);
    // The dialog must be fresh: the Import button has to be disabled until a file is chosen.
    EXPECT_FALSE(dialog.importButton()->isEnabled()) << "before a file is chosen";
    chooseFile(dialog, file);
    if (answers.look) answers.look(dialog, Step::FilePage);
    dialog.importButton()->click();
    // Starts from the file page, so nextStep does not report the page being left.
    QPointer<QWidget> previous = dialog.currentPage();
    // Eight rounds bound the loop if the dialog keeps showing new pages.
    for (int round = 0; round < 8; ++round) {
        const Step step = nextStep(dialog, previous);
        if (answers.look) answers.look(dialog, step);
        // Recorded before answering, so the next wait ignores this page or prompt even if it is
        // still shown for a moment.
        previous = shownWidget(dialog);
        if (step == Step::Result) {
            outcome.result = statusOf(dialog);
            break;
        }
        outcome.steps.push_back(nameOf(step));
        switch (step) {
        case Step::PasswordPage: {
            // nextStep has already checked this page with dynamic_cast, so the static_cast relies
            // on that check.
            auto* page = static_cast<Primitives::ImportPasswordPage*>(dialog.currentPage());
            QTest::keyClicks(page->passwordField(), QString::fromStdString(answers.password));
            buttonNamed(*page, translateToQString("Continue"))->click();
            break;
        }
        case Step::Login:
            enterPin(dialog, kUserPin);
            break;
        case Step::Confirmation: {
            auto* page = confirmationPage(dialog);
            EXPECT_EQ(buttonTexts(*page), (QStringList{translateToQString("Close"), translateToQString("Confirm")}));
            // Returns with the dialog still on the question; result stays empty and imported stays
            // 0.
            if (!answers.confirm) return outcome;
            buttonNamed(*page, translateToQString("Confirm"))->click();
            break;
        }
        case Step::FilePage:
        case Step::Result:
            break;
        }
    }
    // Counted only after the loop ends, so emissions during any step are included.
    outcome.imported = static_cast<int>(imported.count());
    return outcome;
}

Outcome importFile(const fs::path& file, const Answers& answers = {})
{
    // Each call builds and hosts its own dialog for the flash key.
    ImportCertDialog dialog(tokenWithSerial(kFlashKey));
    host(dialog);
    return importFile(dialog, file, answers);
}

// Counts objects per kind as pkcs11-tool names them, e.g. {"Certificate", 2}.
std::map<std::string, int> kindsOf(const std::vector<ToolObject>& objects)
{
    std::map<std::string, int> kinds;
    for (const auto& object : objects) ++kinds[object.kind];
    return kinds;
}

std::set<std::string> idsOf(const std::vector<ToolObject>& objects)
{
    std::set<std::string> ids;
    for (const auto& object : objects) ids.insert(object.id);
    return ids;
}

const ShownStatus imported{"Object was successfully imported", ""};

// Nobody is logged in, so a PEM certificate asks only for the User login and then adds one
// certificate.
TEST(ImportCertDialog, PemAsksForTheUserThenImportsTheCertificate)
{
    const auto before = toolObjects("Flash Key");
    const Outcome outcome = importFile(kObjectsData / "rsa.cert.pem");
    EXPECT_EQ(outcome.steps, std::vector<std::string>{"login"});
    EXPECT_EQ(outcome.result, imported);
    EXPECT_EQ(outcome.imported, 1);
    const auto after = toolObjects("Flash Key");
    EXPECT_EQ(kindsOf(after)["Certificate"], kindsOf(before)["Certificate"] + 1);
    // The login made in the dialog stays open, so it is ended here.
    Backend::logout(tokenWithSerial(kFlashKey));
}

// With the User already logged in, the first DER import asks nothing. Importing the same file
// again always asks before overwriting.
TEST(ImportCertDialog, DerOfTheLoggedInUserAndTheSameFileAgainOnlyOnceConfirmed)
{
    const auto tid = tokenWithSerial(kFlashKey);
    Backend::login(tid, Backend::UserType::User, kUserPin);
    const auto before = toolObjects("Flash Key");
    Outcome outcome = importFile(kObjectsData / "ec.cert.der");
    EXPECT_TRUE(outcome.steps.empty());
    EXPECT_EQ(outcome.result, imported);
    const auto once = toolObjects("Flash Key");
    EXPECT_EQ(kindsOf(once)["Certificate"], kindsOf(before)["Certificate"] + 1);

    // Closing the confirmation leaves the certificate as it was.
    outcome = importFile(kObjectsData / "ec.cert.der", refusingToOverwrite());
    EXPECT_EQ(outcome.steps, std::vector<std::string>{"confirmation"});
    // Refusing leaves exactly the objects seen after the first import.
    EXPECT_EQ(toolObjects("Flash Key"), once);

    outcome = importFile(kObjectsData / "ec.cert.der");
    EXPECT_EQ(outcome.steps, std::vector<std::string>{"confirmation"});
    EXPECT_EQ(outcome.result, imported);
    EXPECT_EQ(outcome.imported, 1);
    // Replaced: as many certificates as before, under a new id.
    const auto replaced = toolObjects("Flash Key");
    EXPECT_EQ(kindsOf(replaced), kindsOf(once));
    // The kind counts are unchanged but the id set differs: the old certificate was replaced under
    // a new id.
    EXPECT_NE(idsOf(replaced), idsOf(once));
    Backend::logout(tid);
}

TEST(ImportCertDialog, Pkcs12WithItsPasswordTheLoginAndTheOverwriteConfirmed)
{
    // Its certificate is on the token already.
    const auto tid = tokenWithSerial(kFlashKey);
    // The PKCS#12 file's certificate is written first, and the User is logged out again, so the
    // dialog must ask for the password, the login and the overwrite in that order.
    Backend::login(tid, Backend::UserType::User, kUserPin);
    ASSERT_EQ(Backend::createObjectImportManager(tid, kObjectsData / "rsa.cert.pem")->run(),
              Backend::ImportStatus::Done);
    Backend::logout(tid);
    const auto before = toolObjects("Flash Key", kUserPin);

    // What is logged meanwhile never holds the password.
    std::vector<std::string> logged;
    std::mutex loggedLock;
    // The backend may log from worker threads, so messages are collected under a mutex; the
    // previous sink is kept to be restored.
    const auto previousSink = Backend::setLogSink([&](std::string_view message, const std::source_location&) {
        const std::lock_guard lock(loggedLock);
        logged.emplace_back(message);
    });
    const Outcome outcome = importFile(kObjectsData / "rsa.p12", withPassword(kContainerPassword));
    // Waits for pool work to finish before the old sink is restored, so late messages are still
    // checked.
    QThreadPool::globalInstance()->waitForDone();
    Backend::setLogSink(previousSink);
    for (const auto& message : logged) EXPECT_EQ(message.find(kContainerPassword), std::string::npos) << message;

    EXPECT_EQ(outcome.steps, (std::vector<std::string>{"password", "login", "confirmation"}));
    EXPECT_EQ(outcome.result, imported);
    EXPECT_EQ(outcome.imported, 1);

    // The certificate replaced, now with its key pair under one new id.
    const auto after = toolObjects("Flash Key", kUserPin);
    // Exactly one id is new, and it must carry a certificate, a private key and a public key.
    std::vector<std::string> added;
    for (const auto& id : idsOf(after))
        if (!idsOf(before).contains(id)) added.push_back(id);
    ASSERT_EQ(added.size(), 1u);
    std::map<std::string, int> kinds;
    for (const auto& object : after)
        if (object.id == added.front()) ++kinds[object.kind];
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Certificate", 1}, {"Private Key", 1}, {"Public Key", 1}}));
    // The certificate count is unchanged because the one imported first was replaced.
    EXPECT_EQ(kindsOf(after)["Certificate"], kindsOf(before)["Certificate"]);
    Backend::logout(tid);
}

TEST(ImportCertDialog, WrongPasswordAndGarbageFileShowTheirMessageAndChangeNothing)
{
    const auto tid = tokenWithSerial(kFlashKey);
    const auto objects = Backend::getObjectList(tid);
    const auto onToken = toolObjects("Flash Key", kUserPin);
    const ShownStatus unreadable{"Unable to read the file. Choose another\nfile for import",
                                 "Import of object is not possible"};

    // Nobody is logged in, yet no login is asked: a wrong password fails while the file is read,
    // before any login.
    Outcome outcome = importFile(kObjectsData / "rsa.p12", withPassword("wrong"));
    EXPECT_EQ(outcome.steps, std::vector<std::string>{"password"});
    EXPECT_EQ(outcome.result, unreadable);
    EXPECT_EQ(outcome.imported, 0);

    // A file that is no certificate fails without any step at all.
    outcome = importFile(kObjectsData / "garbage.bin");
    EXPECT_TRUE(outcome.steps.empty());
    EXPECT_EQ(outcome.result, unreadable);
    EXPECT_EQ(outcome.imported, 0);

    EXPECT_EQ(Backend::getObjectList(tid), objects);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin), onToken);
}

TEST(ImportCertDialog, EachFailureEndsOnItsPageAndWritesNothing)
{
    const auto tid = tokenWithSerial(kFlashKey);
    Backend::login(tid, Backend::UserType::User, kUserPin);
    const auto objects = Backend::getObjectList(tid);
    const auto onToken = toolObjects("Flash Key", kUserPin);
    const QString impossible = "Import of object is not possible";
    const struct {
        const char* name;
        const char* file;
        const char* password;
        CK_RV fault;  // of the first C_CreateObject; 0 for none
        ShownStatus shown;
    } cases[] = {
        {"TokenMemoryFull", "rsa.cert.pem", "", CKR_DEVICE_MEMORY, {"Not enough memory for import\non device", impossible}},
        {"CurveRefused", "ec.p12", kContainerPassword, CKR_CURVE_NOT_SUPPORTED,
         {"The device does not support working with the selected keys", impossible}},
        {"KeyOfAnUnknownKind", "ed25519.p12", kContainerPassword, 0,
         {"Try again or contact\nTechnical support", "Unknown error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared before each case. A nonzero fault makes the first C_CreateObject
        // return that CK_RV, so each failure shows its own message.
        resetModuleFaults();
        if (c.fault != 0) failModuleCall("C_CreateObject", 1, c.fault);
        const Outcome outcome = importFile(kObjectsData / c.file, withPassword(c.password));
        EXPECT_EQ(outcome.result, c.shown);
        EXPECT_EQ(outcome.imported, 0);
    }
    resetModuleFaults();

    // The file went away between the choice and the import.
    const fs::path gone = scratch() / "gone.pem";
    fs::copy_file(kObjectsData / "rsa.cert.pem", gone);
    Answers removing;
    removing.look = [&](ImportCertDialog&, Step step) {
        // The file is deleted after it has been chosen but before Import is clicked.
        if (step == Step::FilePage) fs::remove(gone);
    };
    const Outcome outcome = importFile(gone, removing);
    EXPECT_EQ(outcome.result,
              (ShownStatus{"File not found at path specified\nor access rights are insufficient", impossible}));

    EXPECT_EQ(Backend::getObjectList(tid), objects);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin), onToken);
    Backend::logout(tid);
}

TEST(ImportCertDialog, ClosingTheLoginClosesTheDialogEvenWithTheAdminLoggedIn)
{
    const auto tid = tokenWithSerial(kFlashKey);
    const auto objects = Backend::getObjectList(tid);
    // An Admin session is open, yet importing still asks for the User PIN.
    Backend::login(tid, Backend::UserType::Admin, kAdminPin);
    ImportCertDialog dialog(tid);
    host(dialog);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    // The second choice counts: the garbage file would have failed at once.
    chooseFile(dialog, kObjectsData / "garbage.bin");
    chooseFile(dialog, kObjectsData / "rsa.cert.pem");
    dialog.importButton()->click();
    ASSERT_TRUE(waitForPinPrompt(dialog));
    buttonNamed(*pinPrompt(dialog)->pinPage(), "Close")->click();
    EXPECT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(Backend::getObjectList(tid), objects);
    Backend::logout(tid);
}

TEST(ImportCertDialog, Pictures)
{
    TestEnv::useRussianCatalogue();
    const auto tid = tokenWithSerial(kFlashKey);
    Backend::login(tid, Backend::UserType::User, kUserPin);
    // The PKCS#12 file's certificate is placed on the token first, so the run reaches the
    // overwrite question and all five pictures can be taken.
    ASSERT_EQ(Backend::createObjectImportManager(tid, kObjectsData / "rsa.cert.pem")->run(),
              Backend::ImportStatus::Done);
    Backend::logout(tid);

    const Answers answers{kContainerPassword, true, [&](ImportCertDialog& dialog, Step step) {
                              switch (step) {
                              case Step::FilePage:
                                  saveSettled(dialog, "import_dialog_file");
                                  break;
                              case Step::PasswordPage:
                                  saveSettled(dialog, "import_dialog_password");
                                  break;
                              case Step::Login:
                                  saveSettled(dialog, "import_dialog_login");
                                  break;
                              case Step::Confirmation:
                                  saveSettled(dialog, "import_dialog_confirmation");
                                  break;
                              case Step::Result:
                                  saveSettled(dialog, "import_dialog_success");
                                  break;
                              }
                          }};
    importFile(kObjectsData / "rsa.p12", answers);

    ImportCertDialog failing(tid);
    host(failing);
    // A separately hosted dialog fails on the garbage file; importFile's result is not checked,
    // only the picture of the final page is saved.
    importFile(failing, kObjectsData / "garbage.bin", {});
    saveSettled(failing, "import_dialog_failed");
    TestEnv::useMessageIds();
}

} // namespace
} // namespace object_dialogs_test

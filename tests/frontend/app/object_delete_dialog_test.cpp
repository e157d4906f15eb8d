// The object deletion dialog on the real backend over the demo tokens: the
// User PIN asked first unless the User is logged in, the question naming the
// certificate, a certificate deleted with its key pair and a key pair alone
// (checked with pkcs11-tool), closing the prompt, and the refusal on a
// storage-only token.
#include "frontend/app/delete_object_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/delete_object_page.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/app/object_dialogs_test_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace object_dialogs_test {
namespace {

using namespace interface_test;
using AccessLevel = Backend::Types::Token::AccessLevel;
namespace fs = std::filesystem;

// User PIN for the token with serial kClassicKey; the flash and touch keys use kUserPin from the
// shared support.
constexpr char kClassicUserPin[] = "30719602";

// Returns the deletion question page only when nothing covers the dialog. While the PIN prompt or
// a status page is the overlay, or another page is current, it returns null, so a question page
// still under the prompt is not taken as shown.
Primitives::DeleteObjectPage* confirmationPage(const Primitives::Dialog& dialog)
{
    return dialog.overlay() == nullptr ? dynamic_cast<Primitives::DeleteObjectPage*>(dialog.currentPage()) : nullptr;
}

// Polls with waitUntil until the question page is current and uncovered; false if that does not
// happen before waitUntil gives up.
bool waitForConfirmation(const Primitives::Dialog& dialog)
{
    return waitUntil([&] { return confirmationPage(dialog) != nullptr; });
}

// Counts the objects pkcs11-tool lists under this id. A certificate with its key pair gives three:
// the certificate, the private key and the public key.
int countWithId(const std::vector<ToolObject>& objects, const std::string& id)
{
    return static_cast<int>(std::count_if(objects.begin(), objects.end(), [&](const auto& o) { return o.id == id; }));
}

// A certificate alone, made by the openssl CLI with this subject, written to
// the flash key through the backend with the User logged in; its object id.
Backend::Types::oid_t importCertificate(const std::string& subject, const std::string& name)
{
    // The certificate file stays in scratch() under the given name, so expiryOf can later read the
    // end date the question should show.
    const auto file = scratch() / (name + ".pem");
    // Makes a self-signed P-256 certificate valid for 30 days, with the key written unencrypted
    // (-nodes). Subject and paths are put inside single quotes as given, so they must not contain
    // one.
    shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout '" +
          (scratch() / (name + ".key")).string() + "' -subj '" + subject + "' -days 30 -out '" + file.string() + "'");
    // Must run with the User already logged in, because it calls the import manager directly and
    // expects Done.
    const auto tid = tokenWithSerial(kFlashKey);
    const auto before = Backend::getObjectList(tid);
    EXPECT_EQ(Backend::createObjectImportManager(tid, file)->run(), Backend::ImportStatus::Done);
    // Finds the new object by searching each object's info JSON for the name, which the subject
    // also carries (the "marked" case has "/O=marked"). The first match is returned, so the name
    // must not already occur in another object on the token.
    for (const auto oid : Backend::getObjectList(tid)) {
        const auto json = Backend::getObjectInfo(oid).json;
        if (json.find(name) != std::string::npos) return oid;
    }
    // On failure the test gets oid 0 and keeps going with it.
    ADD_FAILURE() << "imported certificate not listed";
    return 0;
}

// The end of validity of a certificate file as the question shows it (local time).
std::string expiryOf(const fs::path& certificate)
{
    // openssl prints "notAfter=" followed by the date. Everything after '=' is kept and the
    // trailing newline is cut.
    std::string end = shell("openssl x509 -in '" + certificate.string() + "' -noout -enddate");
    end = end.substr(end.find('=') + 1);
    end.erase(end.find_last_not_of('\n') + 1);
    // date -d reads that text and prints it in the local zone as two-digit day and month and
    // four-digit year, separated by dots, the form the question uses.
    std::string day = shell("date -d '" + end + "' +%d.%m.%Y");
    day.erase(day.find_last_not_of('\n') + 1);
    return day;
}

// Nobody is logged in here, so deleting the flash key's first object, the demo certificate, must
// ask for the User PIN before the question appears.
TEST(DeleteObjectDialog, CertificateWithItsKeyPairAfterTheUserLogsIn)
{
    const auto tid = tokenWithSerial(kFlashKey);
    const auto objects = Backend::getObjectList(tid);
    // Preconditions from the demo data: the backend lists two objects, and pkcs11-tool sees three
    // objects under id 01, a certificate with its key pair.
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_EQ(countWithId(toolObjects("Flash Key", kUserPin), "01"), 3);

    DeleteObjectDialog dialog(tid, objects.front());
    host(dialog);
    // The PIN prompt is titled after the kind of object being deleted, here a certificate.
    ASSERT_TRUE(waitForPinPrompt(dialog));
    auto* prompt = pinPrompt(dialog)->pinPage();
    EXPECT_EQ(prompt->header()->titleLabel()->text(), "Deleting certificate");
    EXPECT_EQ(prompt->header()->descriptionLabel()->text(), "Enter User PIN-code to\ndelete certificate");
    enterPin(dialog, kUserPin);
    // Once the PIN is accepted the prompt overlay goes away and the question page becomes current.
    ASSERT_TRUE(waitForConfirmation(dialog));

    auto* page = confirmationPage(dialog);
    EXPECT_EQ(page->header()->titleLabel()->text(), "Deleting certificate");
    // The expected expiry is computed from the demo data file with expiryOf, not read from the
    // token.
    EXPECT_EQ(page->header()->descriptionLabel()->text().toStdString(),
              "Are you sure you want to delete\ncertificate owned by Demo User RSA\nand expiring at " +
                  expiryOf(kDemoData / "rsa2048.cert.pem") + "?");
    // The warning is rich text, so its line break is <br />, while the description uses \n.
    EXPECT_EQ(page->warningLabel()->text(),
              "<b>Warning:</b> After deletion<br />certificate and key pair cannot be restored");
    EXPECT_EQ(buttonTexts(*page), (QStringList{"Close", "Delete"}));

    // The spy is made before the click so it catches objectDeleted, which is emitted during the
    // deletion.
    QSignalSpy deleted(&dialog, &DeleteObjectDialog::objectDeleted);
    buttonNamed(*page, "Delete")->click();
    // A successful result has an empty title.
    EXPECT_EQ(waitForResult(dialog), (ShownStatus{"Certificate successfully deleted", ""}));
    EXPECT_EQ(deleted.count(), 1);

    // The certificate, its private and its public key are gone; the CA stays.
    const auto left = toolObjects("Flash Key", kUserPin);
    EXPECT_EQ(countWithId(left, "01"), 0);
    EXPECT_EQ(countWithId(left, "02"), 1);
    // The backend's own list drops from two objects to one, the CA certificate with id 02.
    EXPECT_EQ(Backend::getObjectList(tid).size(), 1u);
}

// The touch key holds a single key pair. The PIN prompt is skipped only when the User session is
// open; an open Admin session does not count.
TEST(DeleteObjectDialog, KeyPairIsAskedAboutAtOnceOnlyWhenTheUserIsLoggedIn)
{
    const auto tid = tokenWithSerial(kTouchKey);
    const auto objects = Backend::getObjectList(tid);
    ASSERT_EQ(objects.size(), 1u);

    // An Admin login does not do: the User PIN is asked.
    Backend::login(tid, Backend::UserType::Admin, kAdminPin);
    {
        // This dialog lives only inside the braces and is destroyed before the Admin logs out.
        DeleteObjectDialog dialog(tid, objects.front());
        host(dialog);
        ASSERT_TRUE(waitForPinPrompt(dialog));
        EXPECT_EQ(pinPrompt(dialog)->pinPage()->header()->descriptionLabel()->text(),
                  "Enter User PIN-code to\ndelete key pair");
    }
    Backend::logout(tid);

    Backend::login(tid, Backend::UserType::User, kUserPin);
    // With the User logged in, the question page must be current right after host, without any
    // waiting.
    DeleteObjectDialog dialog(tid, objects.front());
    host(dialog);
    auto* page = confirmationPage(dialog);
    ASSERT_NE(page, nullptr) << "the confirmation at once";
    EXPECT_EQ(page->header()->titleLabel()->text(), "Deleting key pair");
    // A key pair's question has no owner and no expiry lines.
    EXPECT_EQ(page->header()->descriptionLabel()->text(), "Are you sure you want to delete\nkey pair?");

    QSignalSpy deleted(&dialog, &DeleteObjectDialog::objectDeleted);
    buttonNamed(*page, "Delete")->click();
    EXPECT_EQ(waitForResult(dialog), (ShownStatus{"Key pair successfully deleted", ""}));
    EXPECT_EQ(deleted.count(), 1);
    // pkcs11-tool afterwards lists nothing on the touch key, so the private and public key are
    // both gone.
    EXPECT_TRUE(toolObjects("Touch Key", kUserPin).empty());
    Backend::logout(tid);
}

// Closing the PIN prompt with its Close button must make the whole dialog request its close,
// exactly once.
TEST(DeleteObjectDialog, ClosingThePinPromptClosesTheDialogAndDeletesNothing)
{
    const auto tid = tokenWithSerial(kFlashKey);
    const auto objects = Backend::getObjectList(tid);
    DeleteObjectDialog dialog(tid, objects.front());
    host(dialog);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    ASSERT_TRUE(waitForPinPrompt(dialog));
    buttonNamed(*pinPrompt(dialog)->pinPage(), "Close")->click();
    EXPECT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    // The object list is compared with the snapshot taken before, so any deletion would show as a
    // difference.
    EXPECT_EQ(Backend::getObjectList(tid), objects);
}

TEST(DeleteObjectDialog, StorageOnlyTokenRefusesWithTheReason)
{
    // A certificate alone on the classic token, written through the backend.
    const auto tid = tokenWithSerial(kClassicKey);
    // The certificate is written through the backend with the User logged in. The session stays
    // open while the dialog runs, so the refusal is not about a missing login.
    Backend::login(tid, Backend::UserType::User, kClassicUserPin);
    const auto import = Backend::createObjectImportManager(tid, kObjectsData / "rsa.cert.pem");
    ASSERT_EQ(import->run(), Backend::ImportStatus::Done);
    const auto objects = Backend::getObjectList(tid);
    ASSERT_EQ(objects.size(), 1u);

    DeleteObjectDialog dialog(tid, objects.front());
    host(dialog);
    // No question page appears; the dialog goes straight to a refusal status with both a text and
    // a title.
    EXPECT_EQ(confirmationPage(dialog), nullptr);
    EXPECT_EQ(waitForResult(dialog), (ShownStatus{"To delete the object, use Zorvana Control Rarura in Windows OS",
                                                  "Deleting an object for Zorvana Mini in the current OS is not possible"}));
    // The refused dialog leaves the token's object list unchanged.
    EXPECT_EQ(Backend::getObjectList(tid), objects);
    Backend::logout(tid);
}

// The certificate's names are outside text: markup in them takes no effect,
// and a certificate without a common name can still be deleted.
TEST(DeleteObjectDialog, CertificateNamesAreShownAsTextAndNeedNotExist)
{
    const auto tid = tokenWithSerial(kFlashKey);
    // The User stays logged in for every case, so each dialog opens straight on the question page
    // without a PIN prompt.
    Backend::login(tid, Backend::UserType::User, kUserPin);
    // name is also the base name of the certificate file in scratch() that expiryOf reads.
    // question is the description up to the expiry date.
    const struct {
        const char* subject;
        const char* name;  // also in the description, to find the object
        std::string question;
    } cases[] = {
        {"/O=marked/CN=<b>Evil<br>Corp", "marked",
         "Are you sure you want to delete\ncertificate owned by <b>Evil<\u200Bbr>Corp\nand expiring at "},
        {"/O=nameless", "nameless", "Are you sure you want to delete\ncertificate expiring at "},
    };
    // In the first case the subject's common name holds markup. The expected text keeps "<b>" as
    // typed, with U+200B after the '<' of "<br". In the second case there is no common name, so
    // the question drops the owner clause.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto oid = importCertificate(c.subject, c.name);
        DeleteObjectDialog dialog(tid, oid);
        host(dialog);
        auto* page = confirmationPage(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->header()->descriptionLabel()->text().toStdString(),
                  c.question + expiryOf(scratch() / (std::string(c.name) + ".pem")) + "?");
        buttonNamed(*page, "Delete")->click();
        EXPECT_EQ(waitForResult(dialog), (ShownStatus{"Certificate successfully deleted", ""}));
        const auto left = Backend::getObjectList(tid);
        // Deletion is checked by the imported oid being absent from the backend's list.
        EXPECT_EQ(std::find(left.begin(), left.end(), oid), left.end());
    }
    Backend::logout(tid);
}

// Uses the Russian catalogue, so the Delete button is found by its translated text. Saves pictures
// of the login, the question, the success page and the classic token's refusal.
TEST(DeleteObjectDialog, Pictures)
{
    TestEnv::useRussianCatalogue();
    const auto tid = tokenWithSerial(kFlashKey);
    DeleteObjectDialog dialog(tid, Backend::getObjectList(tid).front());
    host(dialog);
    ASSERT_TRUE(waitForPinPrompt(dialog));
    saveSettled(dialog, "delete_dialog_login");
    enterPin(dialog, kUserPin);
    ASSERT_TRUE(waitForConfirmation(dialog));
    saveSettled(dialog, "delete_dialog_confirmation");
    buttonNamed(*confirmationPage(dialog), translateToQString("Delete"))->click();
    // Only the picture is wanted here, so the returned status is not checked.
    waitForResult(dialog);
    saveSettled(dialog, "delete_dialog_success");

    const auto classic = tokenWithSerial(kClassicKey);
    Backend::login(classic, Backend::UserType::User, kClassicUserPin);
    ASSERT_EQ(Backend::createObjectImportManager(classic, kObjectsData / "rsa.cert.pem")->run(),
              Backend::ImportStatus::Done);
    DeleteObjectDialog refusing(classic, Backend::getObjectList(classic).front());
    host(refusing);
    waitForResult(refusing);
    saveSettled(refusing, "delete_dialog_refused");
    Backend::logout(classic);
    // Switches back to the message-id catalogue so later tests compare untranslated texts.
    TestEnv::useMessageIds();
}

} // namespace
} // namespace object_dialogs_test

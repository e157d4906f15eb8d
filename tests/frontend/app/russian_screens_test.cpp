// Every page and dialog of the window in Russian, as the program shows them
// with the real catalogue: the main window on the demo tokens and on one token
// of each kind, with no token, each content page, the settings and about
// dialogs, the PIN prompt, the PIN and label dialogs, the administration
// dialogs, the object information page and the object dialogs, the shared
// outcome pages, the message box and the backend-error screen. Each picture is saved
// under <build>/screenshots with the prefix "ru_"; before saving, the shown
// texts are checked for English left untranslated and for labels cut by
// their boxes.
// CTest runs each case in a process of its own (one backend start each).
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/change_label_dialog.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/delete_object_dialog.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/format_token_dialog.h"
#include "frontend/app/import_cert_dialog.h"
#include "frontend/app/main_window.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/object_info.h"
#include "frontend/app/pin_policy_changer_dialog.h"
#include "frontend/app/settings_dialog.h"
#include "frontend/app/touch_settings_dialog.h"
#include "frontend/app/unlock_pin_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/backend_error.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/import_cert_page.h"
#include "frontend/primitives/kv3_warning_widget.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/preview.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/token.h"
#include "frontend/primitives/token_list.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/app/app_header_of.h"
#include "tests/frontend/support/main_window_fixture.h"
#include "tests/frontend/support/qt_test_env.h"
#include "tests/frontend/support/shown_texts.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QFontMetrics>
#include <QPalette>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace MainWindowTest;
using Backend::Types::tid_t;
using Primitives::BaseMenuChoose;

// Latin words that stay as they are in Russian: names of the product, its
// models and other products, algorithms, formats and abbreviations.
const std::set<QString>& keptWords()
{
    static const std::set<QString> words{
        "Zorvana", "Control", "Rarura", "VPX", "Core", "Drive", "Mini", "Cert", "Net", "NFC", "USB", "UART", "ISO",
        "SPI", "Bluetooth", "CryptoPro", "CSP", "PIN", "ID", "DEC", "HEX", "BT", "MF", "RSA", "ECDSA", "DER", "PEM",
        "CER", "Base", "SHA",
    };
    return words;
}

// Whether a shown text still holds an English word: markup, addresses,
// the token labels (outside text) and the kept words are left out first.
bool holdsEnglish(QString text, const QStringList& outsideTexts)
{
    for (const QString& outside : outsideTexts) {
        if (!outside.isEmpty()) text.remove(outside);
    }
    text.remove(QRegularExpression("<[^>]*>"));
    text.remove(QRegularExpression("\\S+@\\S+|https?://\\S+"));
    const QRegularExpression word("[A-Za-z]{2,}");
    for (auto match = word.globalMatch(text); match.hasNext();) {
        if (keptWords().count(match.next().captured()) == 0) return true;
    }
    return false;
}

class RussianScreens : public MainWindowFixture {
protected:
    void prepareTokens() override { TestEnv::useRussianCatalogue(); }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        TestEnv::useMessageIds();
    }

    // What every listed token says of itself (label, reader, maker): outside
    // text, shown as it is.
    QStringList tokenLabels()
    {
        QStringList labels;
        for (const tid_t tid : window().listedTokens()) {
            try {
                const Backend::Types::Token token = Backend::getTokenInfo(tid);
                labels << QString::fromStdString(token.label) << QString::fromStdString(token.readerName)
                       << QString::fromStdString(token.manufacturer);
            } catch (const Backend::BackendInterfaceException&) {
            }
        }
        return labels;
    }

    // What an object says of itself (names, numbers, flags read from the
    // certificate): outside text as well.
    void addObjectTexts(Backend::Types::oid_t object)
    {
        const std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& value) {
            if (value.is_structured()) {
                for (const auto& item : value) collect(item);
            } else {
                const QString text = QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
                // A name as "O=..., CN=..." is shown part by part.
                objectTexts << text;
                for (const QString& part : text.split(QRegularExpression("[,/=]"), Qt::SkipEmptyParts))
                    objectTexts << part.trimmed();
            }
        };
        collect(nlohmann::json::parse(Backend::getObjectInfo(object).json));
    }

    // Checks what `root` shows (English left, labels cut) and saves the window;
    // returns how many labels were checked. Outside texts go the longest
    // first, so that a name is not left half removed by a shorter one it holds.
    int check(QWidget* root, const QString& name)
    {
        settle();
        QStringList outside = tokenLabels() + objectTexts;
        std::sort(outside.begin(), outside.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        int checked = 0;
        for (Primitives::Label* label : root->findChildren<Primitives::Label*>()) {
            if (!label->isVisibleTo(&window()) || label->text().isEmpty()) continue;
            ++checked;
            EXPECT_FALSE(holdsEnglish(label->text(), outside))
                << name.toStdString() << ": \"" << label->text().toStdString() << "\"";
        }
        EXPECT_TRUE(textsFit(*root)) << name.toStdString();
        for (Primitives::TextButton* button : root->findChildren<Primitives::TextButton*>()) {
            if (!button->isVisibleTo(&window())) continue;
            EXPECT_FALSE(holdsEnglish(button->text(), outside)) << name.toStdString() << ": button \""
                                                                << button->text().toStdString() << "\"";
        }
        saveScreenshot("ru_" + name);
        return checked;
    }

    Primitives::AppHeader* header() { return appHeaderOf(window()); }

    QStringList objectTexts;

    Primitives::Dialog* open(QWidget* headerButton)
    {
        click(headerButton);
        Primitives::Dialog* dialog = waitForDialog();
        settle();
        return dialog;
    }
    void hostAndCheck(Primitives::Dialog* dialog, tid_t token, const QString& name)
    {
        window().showDialog(dialog, token);
        settle();
        check(dialog, name);
        closeHosted();
    }
    void closeHosted()
    {
        window().closeDialog();
        waitUntil([&] { return window().hostedDialog() == nullptr; });
        settle();
    }
};

TEST_F(RussianScreens, MainWindowPagesAndDialogs)
{
    ASSERT_TRUE(window().currentTokenId().has_value());
    check(&window(), "main_window");
    for (const auto& [entry, name] : {std::pair{BaseMenuChoose::AboutDevice, "about_device"},
                                      std::pair{BaseMenuChoose::Administration, "administration"},
                                      std::pair{BaseMenuChoose::Certificates, "certificates"}}) {
        chooseMenuEntry(entry);
        check(&window(), name);
    }

    ASSERT_NE(header(), nullptr);
    Primitives::Dialog* settings = open(header()->settingsButton);
    ASSERT_NE(settings, nullptr);
    check(settings, "settings_dialog");
    click(settings->findChild<Primitives::OptionSwitch*>());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(settings->findChild<Primitives::CheckBox*>(), nullptr);
    check(settings, "settings_dialog_control_mode");
    closeHosted();
    chooseMenuEntry(BaseMenuChoose::AboutDevice);
    check(&window(), "about_device_control_mode");

    Primitives::Dialog* about = open(header()->aboutButton);
    ASSERT_NE(about, nullptr);
    check(about, "about_dialog");
    closeHosted();

    const tid_t token = *window().currentTokenId();
    auto* prompt = new AskPinDialog(token, Backend::Types::Token::UserType::User,
                                    {translateToQString("Deleting certificate"),
                                     translateToQString("Enter User PIN-code to\ndelete certificate"),
                                     translateToQString("Object cannot be deleted")});
    window().showDialog(prompt, token);
    settle();
    check(prompt, "ask_pin_dialog");
    // A wrong PIN: the tries left, in the plural form of their number.
    QTest::keyClicks(prompt->pinPage()->pinField()->pinEdit(), "00000000");
    click(prompt->pinPage()->continueButton());
    Primitives::Label* error = prompt->pinPage()->pinField()->errorLine();
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !error->text().isEmpty() && prompt->overlay() == nullptr; }));
    EXPECT_TRUE(error->text().startsWith(QString::fromUtf8("Неверный PIN-код. Остал"))) << error->text().toStdString();
    check(prompt, "ask_pin_dialog_wrong_pin");
    closeHosted();

    // The PIN and label dialogs, with the user they need logged in so that
    // their own pages show.
    Backend::login(token, Backend::UserType::User, interface_test::kUserPin);
    hostAndCheck(new ChangePinDialog(token, Backend::UserType::User), token, "change_user_pin_dialog");
    hostAndCheck(new ChangeLabelDialog(token), token, "change_label_dialog");
    Backend::logout(token);
    Backend::login(token, Backend::UserType::Admin, interface_test::kAdminPin);
    hostAndCheck(new ChangePinDialog(token, Backend::UserType::Admin), token, "change_admin_pin_dialog");
    hostAndCheck(new UnlockPinDialog(token), token, "unlock_pin_dialog");
    Backend::logout(token);

    // The shared outcome pages, each in a dialog of its own.
    const std::pair<const char*, Primitives::StatusDialogPage::Status> outcomes[] = {
        {"status_unknown_error", DialogStatuses::unknownError()},
        {"status_application_corrupted", DialogStatuses::applicationCorrupted()},
        {"status_pin_blocked", DialogStatuses::pinBlocked(Backend::UserType::Admin, translateToQString("Unknown error"))},
        {"status_waiting", {Primitives::StatusDialogPage::Waiting, {}, {}}},
    };
    for (const auto& [name, status] : outcomes) {
        auto* dialog = new Primitives::Dialog();
        dialog->showStatus(translateToQString("Settings"), status);
        window().showDialog(dialog, std::nullopt);
        settle();
        check(dialog, name);
        closeHosted();
    }

    window().showMessage(translateToQString("The device may be working incorrectly or was disconnected"),
                         translateToQString("Work with Zorvana is interrupted"), true);
    ASSERT_NE(waitForMessageBox(), nullptr);
    check(&window(), "message_box");
}

// The administration dialogs with the Admin logged in, so that their own
// pages show.
TEST_F(RussianScreens, AdministrationDialogs)
{
    const tid_t touchKey = tokenWithSerial(interface_test::kTouchKey);
    Backend::login(touchKey, Backend::UserType::Admin, interface_test::kAdminPin);
    hostAndCheck(new PinPolicyChangerDialog(touchKey), touchKey, "pin_policies_dialog");
    hostAndCheck(new TouchSettingsDialog(touchKey), touchKey, "touch_settings_dialog");
    Backend::logout(touchKey);

    const tid_t flashKey = tokenWithSerial(interface_test::kFlashKey);
    Backend::login(flashKey, Backend::UserType::Admin, interface_test::kAdminPin);
    hostAndCheck(new FormatTokenDialog(flashKey, true), flashKey, "format_dialog");
    Backend::logout(flashKey);
}

// The information page of the demo certificate, then the export, deletion
// and import dialogs with the User logged in.
TEST_F(RussianScreens, ObjectInformationAndObjectDialogs)
{
    selectToken("Flash Key");
    const tid_t token = tokenWithLabel("Flash Key");
    chooseMenuEntry(BaseMenuChoose::Certificates);
    // The content swap ends before the information page goes over the list.
    settle();
    Page::Certificates* certificates = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        certificates = window().findChild<Page::Certificates*>();
        return certificates != nullptr && certificates->isVisible() && certificates->pendingLoads() == 0;
    }));
    settle();
    const auto items = certificates->objectList()->items();
    ASSERT_FALSE(items.empty());
    const Backend::Types::oid_t certificate = items[0]->objectId();
    addObjectTexts(certificate);
    certificates->onActionClicked(certificate, Primitives::CertMenuEntry::View);
    ASSERT_TRUE(waitUntil([&] { return window().findChild<Page::ObjectInfo*>() != nullptr; }));
    settle();
    ASSERT_NE(window().findChild<Page::ObjectInfo*>(), nullptr);
    check(&window(), "object_info");

    hostAndCheck(new ExportCertDialog(certificate), token, "export_dialog");
    Backend::login(token, Backend::UserType::User, interface_test::kUserPin);
    hostAndCheck(new DeleteObjectDialog(token, certificate), token, "delete_object_dialog");
    hostAndCheck(new ImportCertDialog(token), token, "import_dialog");
    Backend::logout(token);
}

// Qt's own file chooser, opened from the import dialog, reads Russian too.
TEST_F(RussianScreens, FileChooserOfTheImportDialog)
{
    const tid_t token = tokenWithLabel("Flash Key");
    window().showDialog(new ImportCertDialog(token), token);
    Primitives::Dialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    auto* page = dialog->findChild<Primitives::ImportCertPage*>();
    ASSERT_NE(page, nullptr);
    QFileDialog* chooser = page->chooser();
    chooser->open();
    ASSERT_TRUE(waitUntil([&] { return chooser->isVisible(); }));
    settle();
    int texts = 0;
    for (QWidget* widget : chooser->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        text.remove('&');
        if (!widget->isVisibleTo(chooser) || text.isEmpty()) continue;
        ++texts;
        EXPECT_FALSE(holdsEnglish(text, {})) << "file chooser: \"" << text.toStdString() << "\"";
    }
    EXPECT_GE(texts, 5) << "the chooser's labels and buttons";
    const QString path = TestEnv::saveScreenshot(*chooser, "ru_file_chooser");
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    chooser->reject();
    closeHosted();
}

class RussianScreensOfEveryKind : public RussianScreens {
protected:
    std::vector<std::vector<std::string>> tokenSets() const override { return {{"kinds"}}; }
};

// The format dialog of the flash model, with its warning.
TEST_F(RussianScreensOfEveryKind, FormatDialogWithTheFlashWarning)
{
    const tid_t flashModel = tokenWithSerial(0x3A5F0102);
    auto* dialog = new FormatTokenDialog(flashModel, false);
    window().showDialog(dialog, flashModel);
    settle();
    ASSERT_NE(dialog->findChild<Primitives::Kv3WarningWidget*>(), nullptr);
    check(dialog, "format_dialog_flash");
    closeHosted();
}

TEST_F(RussianScreensOfEveryKind, TokenListAndMenusOfEachKind)
{
    check(&window(), "token_kinds");
    for (const tid_t tid : std::vector<tid_t>(window().listedTokens().begin(), window().listedTokens().end())) {
        Primitives::Token* tile = tileOf(tid);
        ASSERT_NE(tile, nullptr);
        settle();
        tile->click();
        ASSERT_TRUE(waitUntil([&] { return window().currentTokenId() == tid; }));
        check(&window(), QString("token_kind_%1").arg(tid));
    }
    auto* list = window().findChild<Primitives::TokenList*>();
    ASSERT_NE(list, nullptr);
    list->extend();
    check(&window(), "token_kinds_extended");
}

class RussianScreensWithoutTokens : public RussianScreens {
protected:
    std::vector<std::vector<std::string>> tokenSets() const override { return {}; }
};

TEST_F(RussianScreensWithoutTokens, PreviewWhileNoTokenIsConnected)
{
    // Preview declares no meta-object of its own: found by its C++ type.
    Primitives::Preview* preview = nullptr;
    for (QWidget* child : window().findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<Primitives::Preview*>(child)) preview = found;
    }
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); })) << "no token: the preview shows";
    settle();
    QStringList previewTexts;
    for (const Primitives::Label* label : preview->findChildren<Primitives::Label*>())
        if (label->isVisibleTo(&window())) previewTexts << label->text();
    EXPECT_EQ(previewTexts.size(), 2) << "its title and hint";
    EXPECT_FALSE(previewTexts.contains(QString())) << previewTexts.join(" | ").toStdString();
    EXPECT_GE(check(&window(), "no_token"), previewTexts.size());
}

TEST(RussianBackendError, ScreenShownWhenTheBackendCannotStart)
{
    TestEnv::useRussianCatalogue();
    {
        Primitives::BackendError screen;
        QPalette white;
        white.setBrush(QPalette::Window, HelmParams::instance().color(0));
        screen.setPalette(white);
        screen.setAutoFillBackground(true);
        screen.resize(960, 640);
        screen.show();
        QCoreApplication::processEvents();
        for (const auto* label : screen.findChildren<Primitives::Label*>()) {
            EXPECT_FALSE(holdsEnglish(label->text(), {})) << label->text().toStdString();
        }
        TestEnv::saveScreenshot(screen, "ru_backend_error");
    }
    TestEnv::useMessageIds();
}

} // namespace

// A sample dialog built from the frame, the status page and the PIN inputs in
// each of its states, in Russian as the program shows it, saved under
// <build>/screenshots to look at.
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_error.h"
#include "frontend/primitives/dialog_pin_watch_button.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Primitives::StatusDialogPage;

// The side panel that hosts dialogs is 384 pixels wide.
constexpr QSize panelSize(384, 600);

// Shared by every page of both tests, so each picture carries the same header.
const QString dialogTitle = QStringLiteral("Смена PIN-кода");

// Fixture: switches to the Russian catalogue, puts an AskPinPage in a dialog of panel size on
// white and shows it; TearDown restores message ids for later tests.
class SampleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnv::useRussianCatalogue();
        auto* askPin = new Primitives::AskPinPage({dialogTitle, QStringLiteral("Введите PIN-код Пользователя")},
                                                  QStringLiteral("Введите PIN-код Пользователя"));
        page = askPin;
        dialog.pushPage(askPin);
        // The main window the dialog sits in is white.
        QPalette white;
        white.setBrush(QPalette::Window, HelmParams::instance().color(0));
        dialog.setPalette(white);
        dialog.resize(panelSize);
        dialog.show();
    }
    void TearDown() override { TestEnv::useMessageIds(); }

    void save(const QString& name)
    {
        // Labels settle their wrapped height over a few layout passes.
        for (int i = 0; i < 5; ++i) {
            // Deferred deletions and posted events are run five times in a row so replaced pages
            // are gone and wrapped labels have their final height.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        const QString path = TestEnv::saveScreenshot(dialog, name);
        // A size above zero shows that a non-empty file was written.
        EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
    }

    Primitives::Dialog dialog;
    Primitives::AskPinPage* page = nullptr;
};

TEST_F(SampleDialog, EachStateSavedAsAPicture)
{
    // Eight characters are typed before onPinIncorrect so the picture shows the prompt holding
    // text and in its error state.
    QTest::keyClicks(page->pinField()->pinEdit(), QStringLiteral("12345678"));
    page->onPinIncorrect(2);
    save(QStringLiteral("dialog_pin_prompt_error"));

    // Each status call puts its page over the pages; showPages at the end is expected to remove
    // it, leaving no overlay.
    dialog.showStatusPage(new StatusDialogPage(dialogTitle, {StatusDialogPage::Waiting, QString(), QString()}));
    save(QStringLiteral("dialog_waiting"));

    dialog.showStatus(dialogTitle, {StatusDialogPage::Success, QStringLiteral("PIN-код Пользователя изменён"), {}});
    save(QStringLiteral("dialog_success"));

    dialog.showStatus(dialogTitle, {StatusDialogPage::Failed, QStringLiteral("PIN-код Пользователя заблокирован"),
                                    QStringLiteral("Не удалось сменить PIN-код")});
    save(QStringLiteral("dialog_failed"));

    auto* retry = new StatusDialogPage(
        dialogTitle, {StatusDialogPage::Warning,
                      QStringLiteral("Попробуйте ещё раз или обратитесь\nв службу технической поддержки"),
                      QStringLiteral("Неизвестная ошибка")});
    // Both buttons are added before the page is shown, so the picture has the two of them.
    retry->addCloseButton(QStringLiteral("Закрыть"));
    retry->addBackButton(QStringLiteral("Повторить"));
    dialog.showStatusPage(retry);
    save(QStringLiteral("dialog_warning"));

    dialog.showPages();
    EXPECT_EQ(dialog.overlay(), nullptr);
}

TEST_F(SampleDialog, InputsSavedAsAPicture)
{
    // The inputs page is built by hand to show every input widget and button state on one picture.
    auto* inputs = new Primitives::DialogPage({dialogTitle, QStringLiteral("Задайте новый PIN-код Пользователя")});
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(Primitives::DialogPage::pageContentMargins());
    layout->setSpacing(HelmParams::scaled(12));
    layout->addWidget(new Primitives::DialogLineEdit(QStringLiteral("Введите новое имя")));
    auto* newPin = new Primitives::DialogPinEdit(QStringLiteral("Новый PIN-код"), true);
    // Typing "abc" fills the masked field; the second field also gets its eye clicked to show the
    // text.
    QTest::keyClicks(newPin->pinEdit(), QStringLiteral("abc"));
    layout->addWidget(newPin);
    auto* shownPin = new Primitives::DialogPinEdit(QStringLiteral("Повторите PIN-код"), false);
    QTest::keyClicks(shownPin->pinEdit(), QStringLiteral("abc"));
    QTest::mouseClick(shownPin->pinEdit()->watchButton(), Qt::LeftButton);
    layout->addWidget(shownPin);
    auto* rules = new Primitives::DialogPinError(
        QStringLiteral("Новый PIN-код Пользователя должен:"),
        {{QStringLiteral("содержать не менее 6 символов"), [](const QString& p) { return p.size() >= 6; }},
         {QStringLiteral("содержать хотя бы одну строчную букву"), [](const QString&) { return true; }},
         {QStringLiteral("содержать хотя бы одну цифру"), [](const QString&) { return false; }}});
    rules->validate(QStringLiteral("abc"));
    layout->addWidget(rules);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(new Primitives::TextButton(Primitives::TextButton::Flat, QStringLiteral("Изменить")));
    auto* disabledFlat = new Primitives::TextButton(Primitives::TextButton::Flat, QStringLiteral("Изменить"));
    disabledFlat->setEnabled(false);
    // Applied at once so the disabled look is in the picture without waiting for a transition.
    disabledFlat->applyStateImmediately();
    buttons->addWidget(disabledFlat);
    auto* disabledClose = new Primitives::TextButton(Primitives::TextButton::Secondary, QStringLiteral("Закрыть"));
    disabledClose->setEnabled(false);
    disabledClose->applyStateImmediately();
    buttons->addWidget(disabledClose);
    layout->addLayout(buttons);
    layout->addStretch(1);
    inputs->setContent(content);
    inputs->addCloseButton(QStringLiteral("Закрыть"));
    // addButton returns the button, which is disabled like the ones above.
    auto* change = inputs->addButton(QStringLiteral("Сменить"));
    change->setEnabled(false);
    change->applyStateImmediately();
    dialog.pushPage(inputs);
    save(QStringLiteral("dialog_inputs"));
}

} // namespace

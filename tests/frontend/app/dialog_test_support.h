// What the token dialog tests share: the real backend over a private copy of
// the stand-in's demo tokens (started once per process; CTest runs each case
// in a process of its own), typing into the dialogs, waiting for their
// background calls and reading the outcome page shown.
#pragma once

#include "backend/backend_interface.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/helm_params.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QPalette>
#include <QDeadlineTimer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <memory>

namespace dialog_test {

class DemoBackend : public testing::Environment {
public:
    void SetUp() override
    {
        folders = std::make_unique<interface_test::Folders>();
        interface_test::tool({"demo"});
        ASSERT_NO_THROW(Backend::initBackend());
    }

    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_NO_THROW(Backend::deinitBackend());
        folders.reset();
    }

private:
    std::unique_ptr<interface_test::Folders> folders;
};

// Runs the event loop until `done` holds; false after 10 s.
inline bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(10);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// The status page the dialog shows as its overlay; null when there is none
// (or when the overlay is something else, a nested dialog say).
inline Primitives::StatusDialogPage* statusShown(const Primitives::Dialog& dialog)
{
    return dynamic_cast<Primitives::StatusDialogPage*>(dialog.overlay());
}

// Waits until the dialog's overlay is a status page other than the spinner.
inline Primitives::StatusDialogPage* waitForOutcome(const Primitives::Dialog& dialog)
{
    Primitives::StatusDialogPage* page = nullptr;
    waitUntil([&] {
        page = statusShown(dialog);
        return page != nullptr && page->textLabel() != nullptr && page->findChild<Primitives::TextButton*>() != nullptr;
    });
    return page;
}

// The outcome as type-free texts: text, title, and the button texts in order.
struct Outcome {
    QString text;
    QString title;
    QStringList buttons;

    bool operator==(const Outcome&) const = default;
};

inline void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << "{" << outcome.text.toStdString() << " | " << outcome.title.toStdString() << " | "
         << outcome.buttons.join(",").toStdString() << "}";
}

inline Outcome outcomeOf(const Primitives::StatusDialogPage* page)
{
    if (page == nullptr) return {QStringLiteral("<no status page>"), {}, {}};
    Outcome outcome{page->textLabel()->text(), page->titleLabel() ? page->titleLabel()->text() : QString(), {}};
    for (const auto* button : page->findChildren<Primitives::TextButton*>())
        if (!button->isHidden()) outcome.buttons << button->text();
    return outcome;
}

// Types the text into the field as the user would.
inline void type(Primitives::PinEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// Saves the dialog as the window's side panel shows it: 384 x 600 on white.
inline void saveShot(QWidget& dialog, const QString& name)
{
    QPalette white;
    white.setBrush(QPalette::Window, HelmParams::instance().color(0));
    dialog.setPalette(white);
    dialog.resize(384, 600);
    dialog.show();
    // Labels settle their wrapped height over a few layout passes; state
    // animations of buttons and switches take 200 ms.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QTest::qWait(250);
    TestEnv::saveScreenshot(dialog, name);
}

inline Backend::Types::Token::AccessLevel accessLevel(Backend::Types::tid_t token)
{
    return Backend::getAccessLevel(token);
}

}  // namespace dialog_test

// The nested PIN prompt of the object dialogs, driven as the user does.
#include "tests/frontend/app/object_dialogs_test_support.h"

#include "frontend/app/ask_pin_dialog.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QTest>

#include <gtest/gtest.h>

namespace object_dialogs_test {

// The dialog's overlay, cast to AskPinDialog; null when there is no overlay or it is of another
// kind.
AskPinDialog* pinPrompt(const Primitives::Dialog& dialog)
{
    return dynamic_cast<AskPinDialog*>(dialog.overlay());
}

bool waitForPinPrompt(const Primitives::Dialog& dialog)
{
    return waitUntil([&] { return pinPrompt(dialog) != nullptr; });
}

// Stops the calling test through ASSERT_TRUE when no prompt appears. The PIN is typed key by key
// into the prompt's edit as Latin-1 text before Continue is clicked.
void enterPin(Primitives::Dialog& dialog, const char* pin)
{
    ASSERT_TRUE(waitForPinPrompt(dialog)) << "no PIN prompt";
    Primitives::AskPinPage* page = pinPrompt(dialog)->pinPage();
    QTest::keyClicks(page->pinField()->pinEdit(), QString::fromLatin1(pin));
    page->continueButton()->click();
}

} // namespace object_dialogs_test

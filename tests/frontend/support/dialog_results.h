// Reading the dialogs of the side panel in tests: a dialog hosted as the
// panel shows it, the status page it shows, waiting for its result page (the
// outcome of a background call) and the buttons of a page.
#pragma once

#include "tests/frontend/support/ui_wait.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <source_location>
#include <stdexcept>

class QLineEdit;
class QWidget;

namespace Primitives {
class Dialog;
class DialogPage;
class StatusDialogPage;
class TextButton;
} // namespace Primitives

namespace FrontendTest {

// Lays the dialog out as the side panel shows it (384 pixels wide, on
// white) and shows it.
void host(QWidget& dialog, int height = 600);
// Hosts the dialog and saves its settled picture (saveSettled).
QString saveHosted(QWidget& dialog, const QString& name, int height = 600,
                   const std::source_location& where = std::source_location::current());

// The status page the dialog shows now: its overlay, else its current page;
// null when that is not a status page (a form, a nested PIN prompt).
Primitives::StatusDialogPage* shownStatus(const Primitives::Dialog& dialog);

// A status page as type-free texts: text, title, and the visible button
// texts in order.
struct Outcome {
    QString text;
    QString title;
    QStringList buttons;

    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& outcome, std::ostream* out);
// The page's texts; "<no status page>" for none.
Outcome outcomeOf(const Primitives::StatusDialogPage* page);

// Thrown where a test cannot go on without the page it waited for; the
// failure is reported already, the test ends there.
struct NoResultPage : std::runtime_error {
    NoResultPage();
};

// Waits until the dialog shows a result: a status page that is not the
// spinner and offers its buttons. On timeout the test fails at the caller's
// line; the page form then throws NoResultPage (never a null page), the
// outcome form returns outcomeOf(nullptr).
Primitives::StatusDialogPage& waitForResultPage(const Primitives::Dialog& dialog, std::chrono::milliseconds deadline = kDeadline,
                                                const std::source_location& where = std::source_location::current());
Outcome waitForOutcome(const Primitives::Dialog& dialog, std::chrono::milliseconds deadline = kDeadline,
                       const std::source_location& where = std::source_location::current());

// Types the text into the field in place of what it held, as the user would.
void retype(QLineEdit* field, const QString& text);

// The page's bottom-row buttons, left to right, that are visible.
QStringList buttonTexts(const Primitives::DialogPage& page);
// The page's button with this text; fails the test and returns null when none.
Primitives::TextButton* buttonNamed(const Primitives::DialogPage& page, const QString& text);
// The button with this text shown below `parent`; null when none.
Primitives::TextButton* visibleButton(QWidget& parent, const QString& text);

} // namespace FrontendTest

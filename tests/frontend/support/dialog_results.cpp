/*
 * Helpers for dialog tests. host and saveHosted show a dialog 384 wide on white and save its
 * picture. shownStatus looks at the overlay first, then the current page, and outcomeOf reduces a
 * status page to its text, title and visible button texts. A result page is a status page with at
 * least one TextButton and no CircularWaiting picture. Waiting for one either throws NoResultPage
 * (waitForResultPage) or returns a placeholder Outcome (waitForOutcome), after recording a failure
 * with what the dialog shows. The button helpers find buttons by text or list them from left to
 * right.
 */
#include "tests/frontend/support/dialog_results.h"

#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"

#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace FrontendTest {

void host(QWidget& dialog, int height)
{
    QPalette white;
    white.setBrush(QPalette::Window, HelmParams::instance().color(0));
    dialog.setPalette(white);
    dialog.resize(384, height);
    dialog.show();
}

QString saveHosted(QWidget& dialog, const QString& name, int height, const std::source_location& where)
{
    host(dialog, height);
    return saveSettled(dialog, name, where);
}

Primitives::StatusDialogPage* shownStatus(const Primitives::Dialog& dialog)
{
    // An overlay takes precedence over the current page. If the widget there is not a
    // StatusDialogPage, the cast yields null.
    if (dialog.overlay() != nullptr) return dynamic_cast<Primitives::StatusDialogPage*>(dialog.overlay());
    return dynamic_cast<Primitives::StatusDialogPage*>(dialog.currentPage());
}

void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << "{text \"" << outcome.text.toStdString() << "\", title \"" << outcome.title.toStdString()
         << "\", buttons " << outcome.buttons.join(",").toStdString() << "}";
}

Outcome outcomeOf(const Primitives::StatusDialogPage* page)
{
    // A null page still yields a printable Outcome, so failure messages always show something.
    if (page == nullptr) return {QStringLiteral("<no status page>"), {}, {}};
    Outcome outcome{page->textLabel() != nullptr ? page->textLabel()->text() : QString(),
                    page->titleLabel() != nullptr ? page->titleLabel()->text() : QString(),
                    {}};
    // Only buttons that are not hidden count, in findChildren order.
    for (const auto* button : page->findChildren<Primitives::TextButton*>())
        if (!button->isHidden()) outcome.buttons << button->text();
    return outcome;
}

NoResultPage::NoResultPage()
    : std::runtime_error("the dialog showed no result page")
{
}

namespace {

Primitives::StatusDialogPage* resultShown(const Primitives::Dialog& dialog)
{
    Primitives::StatusDialogPage* page = shownStatus(dialog);
    // A CircularWaiting picture marks work still in progress, not a result.
    if (page == nullptr || dynamic_cast<Primitives::CircularWaiting*>(page->picture()) != nullptr) return nullptr;
    // The dialog gives a result page its buttons (Close at least).
    return page->findChildren<Primitives::TextButton*>().isEmpty() ? nullptr : page;
}

Primitives::StatusDialogPage* awaitResult(const Primitives::Dialog& dialog, std::chrono::milliseconds deadline,
                                          const std::source_location& where)
{
    Primitives::StatusDialogPage* page = nullptr;
    // The predicate stores the page it finds, so the page returned is the one that met the
    // condition.
    if (!waitUntil([&] { return (page = resultShown(dialog)) != nullptr; }, deadline, where)) {
        // Reported at the caller's location, together with what the dialog shows instead.
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "no result page; the dialog shows " << testing::PrintToString(outcomeOf(shownStatus(dialog)));
        return nullptr;
    }
    return page;
}

} // namespace

Primitives::StatusDialogPage& waitForResultPage(const Primitives::Dialog& dialog, std::chrono::milliseconds deadline,
                                                const std::source_location& where)
{
    Primitives::StatusDialogPage* page = awaitResult(dialog, deadline, where);
    // The failure is already recorded; throwing lets the caller stop instead of dereferencing
    // null.
    if (page == nullptr) throw NoResultPage();
    return *page;
}

Outcome waitForOutcome(const Primitives::Dialog& dialog, std::chrono::milliseconds deadline,
                       const std::source_location& where)
{
    return outcomeOf(awaitResult(dialog, deadline, where));
}

void retype(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    // Clears the field, then types key by key, so the field gets real key events.
    field->clear();
    QTest::keyClicks(field, text);
}

QStringList buttonTexts(const Primitives::DialogPage& page)
{
    auto& shown = const_cast<Primitives::DialogPage&>(page);
    QList<Primitives::TextButton*> buttons;
    // Skips buttons inside the page content and keeps those visible relative to the page, sorted
    // by x so the texts read left to right.
    for (auto* button : page.findChildren<Primitives::TextButton*>())
        if ((page.content() == nullptr || !page.content()->isAncestorOf(button)) && button->isVisibleTo(&shown))
            buttons << button;
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList texts;
    for (auto* button : buttons) texts << button->text();
    return texts;
}

Primitives::TextButton* buttonNamed(const Primitives::DialogPage& page, const QString& text)
{
    // Returns the first match by text, visible or not. A miss records a failure and returns null.
    for (auto* button : page.findChildren<Primitives::TextButton*>())
        if (button->text() == text) return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

Primitives::TextButton* visibleButton(QWidget& parent, const QString& text)
{
    // Unlike buttonNamed, it requires the button to be visible under parent and records nothing on
    // a miss.
    for (auto* candidate : parent.findChildren<Primitives::TextButton*>())
        if (candidate->text() == text && candidate->isVisibleTo(&parent)) return candidate;
    return nullptr;
}

} // namespace FrontendTest

/*
 * Lays a dialog page out as an optional header, an optional content widget, and a bottom row of
 * centred text buttons, all in one vertical layout. The button row is added first; the header is
 * inserted at index 0 and the content after the header. Back and close buttons re-emit their
 * clicks as the page's backRequested and closeRequested. replaceButton swaps a widget inside the
 * row.
 */
#include "frontend/primitives/dialog_page.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/scroll_area.h"
#include "frontend/primitives/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Primitives {

// The button row is added first, so it stays last whatever is inserted above it later.
DialogPage::DialogPage(QWidget* parent)
    : QWidget(parent)
    , mainLayout(new QVBoxLayout(this))
    , buttonRow(new QHBoxLayout())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    buttonRow->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    buttonRow->setSpacing(0);
    const int margin = HelmParams::scaled(24);
    buttonRow->setContentsMargins(margin, margin, margin, margin);
    mainLayout->addLayout(buttonRow);
}

DialogPage::DialogPage(const std::pair<QString, QString>& header, QWidget* parent)
    : DialogPage(parent)
{
    header_ = new DialogHeader(header.first, header.second);
    mainLayout->insertWidget(0, header_);
}

QMargins DialogPage::pageContentMargins()
{
    const QMarginsF margins = HelmParams::instance().pageMargins();
    return QMargins(HelmParams::scaled(margins.left()), HelmParams::scaled(margins.top()),
                    HelmParams::scaled(margins.right()), HelmParams::scaled(margins.bottom()));
}

void DialogPage::setContent(QWidget* content)
{
    // A second call replaces the first content in place, keeping its position in the layout.
    if (content_ != nullptr) {
        replaceWidget(mainLayout, content_, content);
        return;
    }
    // Content goes at index 1 below a header, or at index 0 when the page has none.
    mainLayout->insertWidget(header_ != nullptr ? 1 : 0, content);
    content_ = content;
}

void DialogPage::setScrolledContent(QWidget* inner)
{
    // The scroll area is wrapped in a plain widget, so the content slot always holds a widget that
    // setContent can replace.
    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollArea;
    scroll->setWidget(inner);
    contentLayout->addWidget(scroll);
    setContent(content);
}

QWidget* DialogPage::content() const
{
    return content_;
}

DialogHeader* DialogPage::header() const
{
    return header_;
}

TextButton* DialogPage::appendButton(TextButton* button)
{
    // A stretch is placed only between buttons: n buttons get n−1 stretches, so one button is
    // centred and several are spread across the row.
    if (!buttonRow->isEmpty()) {
        buttonRow->addStretch(1);
    }
    buttonRow->addWidget(button);
    return button;
}

TextButton* DialogPage::addButton(const QString& text)
{
    // A plain primary button, not connected to anything; the caller wires its click.
    return appendButton(new TextButton(TextButton::Primary, text, this));
}

TextButton* DialogPage::addBackButton(const QString& text)
{
    auto* button = appendButton(new TextButton(TextButton::Primary, text, this));
    connect(button, &TextButton::clicked, this, &DialogPage::backRequested);
    return button;
}

TextButton* DialogPage::addCloseButton(const QString& text)
{
    auto* button = appendButton(new TextButton(TextButton::Secondary, text, this));
    connect(button, &TextButton::clicked, this, &DialogPage::closeRequested);
    return button;
}

namespace {

// Descends into nested layouts, so a button inside a sub-layout of the row still counts.
bool layoutContains(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() != nullptr && layoutContains(item->layout(), widget))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DialogPage::rowContains(QWidget* widget) const
{
    return widget != nullptr && layoutContains(buttonRow, widget);
}

QWidget* DialogPage::replaceButton(QWidget* old, QWidget* replacement)
{
    // If old is gone and the replacement is already in the row, the swap has already happened, and
    // calling it again changes nothing.
    if (!rowContains(old) && rowContains(replacement)) {
        return replacement;
    }
    // The search is recursive, so old is also found inside nested layouts.
    QLayoutItem* oldItem = buttonRow->replaceWidget(old, replacement, Qt::FindChildrenRecursively);
    if (oldItem == nullptr) {
        // Neither is in the row: showing a parentless replacement would open
        // it as a window of its own.
        return replacement;
    }
    // Only the layout item is deleted. The old widget itself is hidden, not deleted, and stays a
    // child of the page.
    delete oldItem;
    replacement->show();
    old->hide();
    return replacement;
}

TextButton* DialogPage::replaceWithButton(QWidget* old, const QString& text)
{
    // The new button is parented to the page up front, so even when old is not found it never
    // opens as a window.
    auto* button = new TextButton(TextButton::Primary, text, this);
    replaceButton(old, button);
    return button;
}

} // namespace Primitives

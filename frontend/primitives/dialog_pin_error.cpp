/*
 * Shows a caption above one row per PIN rule and rebuilds those rows on each validate call,
 * marking each rule with an indicator icon and a label colour. The constructor validates an empty
 * PIN once, so the rows are visible before any typing.
 */
#include "frontend/primitives/dialog_pin_error.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QHBoxLayout>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Builds one rule row: a 16-pixel indicator whose icon follows `holds`, then the rule text in
// theme colour 1 when met or 3 when not.
QWidget* makeRow(const QString& text, bool holds)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(HelmParams::scaled(8));
    auto* indicator = new QSvgWidget(holds ? QStringLiteral(":/images/ic_indicator_true")
                                           : QStringLiteral(":/images/ic_indicator_false"));
    indicator->setFixedSize(HelmParams::scaled(16), HelmParams::scaled(16));
    layout->addWidget(indicator);
    layout->addWidget(LabelBuilder()
                          .text(text)
                          .pixelSize(HelmParams::scaled(12))
                          .weight(50)
                          .colorId(holds ? 1 : 3)
                          .build());
    return row;
}

} // namespace

DialogPinError::DialogPinError(const QString& title, const Rules& rules, QWidget* parent)
    : QWidget(parent)
    , rules(rules)
    , rows(new QVBoxLayout())
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LabelBuilder().text(title).colorId(1).pixelSize(HelmParams::scaled(12)).weight(63).build());
    layout->addSpacing(HelmParams::scaled(12));
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(HelmParams::scaled(12));
    // Adopts the parentless `rows` layout from the initialiser list, which makes the widget's
    // layout its owner.
    layout->addLayout(rows);
    // An empty PIN is checked once, so every rule has a row from the start.
    validate(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool DialogPinError::validate(const QString& pin)
{
    // The old rows go through the event loop; hidden now, they never show
    // under the new ones meanwhile.
    for (int i = 0; i < rows->count(); ++i) {
        if (QWidget* row = rows->itemAt(i)->widget()) {
            row->hide();
        }
    }
    clearLayout(rows);
    bool all = true;
    // Every rule is evaluated and gets a row even after one fails, because `result` is computed
    // before `all` is updated; with no rules the loop is skipped and true is returned.
    for (const auto& [text, holds] : rules) {
        // A rule without a predicate counts as not met rather than throwing
        // from a keystroke handler.
        const bool result = holds && holds(pin);
        all = all && result;
        rows->addWidget(makeRow(text, result));
    }
    return all;
}

} // namespace Primitives

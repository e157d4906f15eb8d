/*
 * Shows two text lines in a grid, each with a copy button beside it; a click puts the part of that
 * line after its first space on the clipboard. Row 0 holds `first` and row 1 `second`, labels in
 * column 0 and buttons in column 1.
 */
#include "frontend/primitives/token_id_record_data.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QStringList>

namespace Primitives {

namespace {

// The number of a line: what follows its label word. A line without a space
// is copied whole.
QString numberOf(const QString& line)
{
    // Empty parts are kept, so only the second space-separated field is taken: "Serial 1234 x"
    // copies "1234", while a line with two spaces right after its first word copies an empty
    // string.
    const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    return parts.size() > 1 ? parts.at(1) : line;
}

} // namespace

TokenIdRecordData::TokenIdRecordData(const QString& first, const QString& second, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(HelmParams::scaled(4));
    int row = 0;
    for (const QString& line : {first, second}) {
        grid->addWidget(LabelBuilder()
                            .text(line)
                            .colorId(2)
                            .pixelSize(HelmParams::scaled(14))
                            .lineHeight(HelmParams::scaled(20))
                            .build(),
                        row, 0);
        auto* copy = new CopyButtonWithoutText(nullptr, 0);
        grid->addWidget(copy, row, 1);
        connect(copy, &QAbstractButton::clicked, this,
                [number = numberOf(line)] { copyToClipboard(number.toStdString()); });
        ++row;
    }
}

} // namespace Primitives

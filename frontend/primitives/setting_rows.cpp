#include "frontend/primitives/setting_rows.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QHBoxLayout>
#include <QWidget>

namespace Primitives {

Label* settingLabel(const QString& text, int colorId, int pixelSize, int weight)
{
    return LabelBuilder().text(text).colorId(colorId).pixelSize(HelmParams::scaled(pixelSize)).weight(weight).build();
}

QHBoxLayout* createSettingRow(const QString& caption, QWidget* control)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(settingLabel(caption), 0, Qt::AlignLeft);
    // The caption keeps its width while the control takes stretch 1 and hugs the right edge, so
    // extra width falls between them.
    row->addWidget(control, 1, Qt::AlignRight);
    return row;
}

QStringList numberEntries(int from, int to)
{
    QStringList entries;
    // For example, numberEntries(4, 6) gives "4", "5", "6".
    for (int value = from; value <= to; ++value)
        entries << QString::number(value);
    return entries;
}

std::uint8_t entryNumber(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // The cast keeps the low 8 bits, so "300" gives 44, and text such as "abc" gives 0.
    return ok ? static_cast<std::uint8_t>(value) : 0;
}

} // namespace Primitives

// Small builders shared by the administration pages: the label every setting
// row uses, a row of a caption and its control, and the decimal entries of a
// number chooser.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QHBoxLayout;
class QWidget;

namespace Primitives {

class Label;

// A label in palette colour `colorId` at the unscaled pixel size and weight.
Label* settingLabel(const QString& text, int colorId = 1, int pixelSize = 14, int weight = 50);

// The caption left, the control right (the caption already translated).
QHBoxLayout* createSettingRow(const QString& caption, QWidget* control);

// Every number from `from` to `to` in rising order, in decimal; empty when
// `from` is greater than `to`.
QStringList numberEntries(int from, int to);

// The text read as a decimal number kept to 8 bits; 0 when it is no number.
std::uint8_t entryNumber(const QString& text);

} // namespace Primitives

// The serial-number cell of the device information page: two lines of the
// form "<label word> <number>" ("DEC: 6699", "HEX: 0x00001A2B"), each with a
// copy button that puts the bare number (the part after the first space) on
// the clipboard.
#pragma once

#include <QString>
#include <QWidget>

namespace Primitives {

class TokenIdRecordData : public QWidget {
public:
    TokenIdRecordData(const QString& first, const QString& second, QWidget* parent = nullptr);
};

} // namespace Primitives

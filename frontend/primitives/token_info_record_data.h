// A value cell of the device information page: one value as grey text,
// wrapped at words and cut with "..." where a line still does not fit.
#pragma once

#include <QString>
#include <QWidget>

namespace Primitives {

class TokenInfoRecordData : public QWidget {
public:
    TokenInfoRecordData(const QString& value, QWidget* parent = nullptr);
};

} // namespace Primitives

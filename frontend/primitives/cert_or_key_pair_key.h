// The name cell of one field of a certificate or key pair in the object
// information table: a fixed-width, wrapping, selectable label.
#pragma once

#include <QWidget>

namespace Primitives {

class CertOrKeyPairKey : public QWidget {
public:
    explicit CertOrKeyPairKey(const QString& text, QWidget* parent = nullptr);
};

} // namespace Primitives

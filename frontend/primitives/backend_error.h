// The screen shown in place of the token area when the backend cannot start.
#pragma once

#include <QWidget>

namespace Primitives {

class BackendError : public QWidget {
public:
    explicit BackendError(QWidget* parent = nullptr);
};

} // namespace Primitives

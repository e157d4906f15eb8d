// A thin gradient strip laid under the window header; clicks go through it.
#pragma once

#include <QWidget>

namespace Primitives {

class Shadow : public QWidget {
public:
    explicit Shadow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Primitives

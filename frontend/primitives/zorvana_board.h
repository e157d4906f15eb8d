// The board picture at the left of the window header, chosen by theme.
#pragma once

#include <QSvgWidget>

namespace Primitives {

class ZorvanaBoard : public QSvgWidget {
public:
    explicit ZorvanaBoard(QWidget* parent = nullptr);

    // Loads the picture of the current theme; a theme without one of its own
    // keeps to the light picture.
    void updatePicture();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace Primitives

// The picture and notice shown while no token is connected. It fades out
// during the first half of its hide (kind 19) and in during the second half of
// its show (kind 17), so a swap never shows both at once.
#pragma once

#include "frontend/primitives/animated_widget.h"

namespace Primitives {

class Preview : public AnimatedWidget {
public:
    explicit Preview(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

private:
    QWidget* content;
};

} // namespace Primitives

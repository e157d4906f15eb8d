// The title block at the top of a dialog page: a bold title and, under it, a
// smaller grey description (the label is there even when it is empty).
#pragma once

#include <QString>
#include <QWidget>

namespace Primitives {

class Label;

class DialogHeader : public QWidget {
public:
    DialogHeader(const QString& title, const QString& description, QWidget* parent = nullptr);

    Label* titleLabel() const;
    Label* descriptionLabel() const;

private:
    Label* title;
    Label* description;
};

} // namespace Primitives

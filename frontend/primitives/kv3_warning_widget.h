// The tinted warning box of the format page for the token model with a flash
// drive: formatting it loses access to the flash memory. One form also
// advises saving files first; the other offers a "Learn more" link to the
// knowledge-base article.
#pragma once

#include <QUrl>
#include <QWidget>

namespace Primitives {

class Label;

class Kv3WarningWidget : public QWidget {
    Q_OBJECT
public:
    Kv3WarningWidget(QWidget* parent, bool withBackupAdvice);

    // The article on lost flash access that "Learn more" opens.
    static QUrl helpLink();

    Label* warningLabel() const { return warning; }
    // Null with the backup advice.
    Label* linkLabel() const { return link; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Label* warning;
    Label* link = nullptr;
};

} // namespace Primitives

// A framed, clickable row that opens a web page or writes a mail: its text,
// for a mail also the address underlined beneath it, and the kind's icon at
// the right. Clicking opens the address with the desktop's default handler.
#pragma once

#include "frontend/primitives/abstract_button.h"

#include <QHash>
#include <QString>
#include <QUrl>

namespace Primitives {

class UrlButton : public AbstractButton {
    Q_OBJECT
public:
    enum Type { Link = 0, Mail = 1 };

    // `url` is read tolerantly and its scheme set by the type: "https" for a
    // Link (give the whole address), "mailto" for a Mail (give the address).
    // std::invalid_argument for a type outside Link and Mail.
    UrlButton(Type type, const QString& text, const QString& url, QWidget* parent = nullptr);

    QUrl url() const;

public slots:
    // Opens the address through QDesktopServices.
    void onClick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHash<int, QString> icons;
    QUrl address;
};

} // namespace Primitives

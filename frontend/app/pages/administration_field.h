// One action row of the administration page: a title (bold markup allowed),
// an optional description under it, and flat buttons at the right.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace Page {

class AdministrationField : public QWidget {
public:
    struct Button {
        QString text;  // translated
        bool enabled;
        std::function<void()> onClicked;  // run on every click
    };

    // A null description makes no description line.
    AdministrationField(const QString& title, const QString& description, const std::vector<Button>& buttons,
                        QWidget* parent = nullptr);
};

}  // namespace Page

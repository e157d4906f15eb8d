// The dialog page that reports how an operation stands: a spinner while it
// runs, a success, failure or warning picture with a text when it has ended.
// Built once from a Status record; a new state means a new page. It adds no
// buttons: the dialog gives it the ones it needs.
#pragma once

#include "frontend/primitives/dialog_page.h"

#include <QString>

class QVBoxLayout;

namespace Primitives {

class Label;

class StatusDialogPage : public DialogPage {
public:
    enum StatusType : int { Waiting = 0, Success = 1, Failed = 2, Warning = 3 };

    struct Status {
        StatusType type;
        // Main message; "\n" breaks lines, long lines wrap at words.
        QString text;
        // Optional bold line above the text; empty means none.
        QString title;
    };

    // `header` becomes the page title (with no description).
    StatusDialogPage(const QString& header, const Status& status, QWidget* parent = nullptr);

    // The spinner or the picture (none for an unknown type).
    QWidget* picture() const;
    // Null when the status has no title.
    Label* titleLabel() const;
    Label* textLabel() const;

private:
    QWidget* picture_ = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    Label* title_ = nullptr;
    Label* text_ = nullptr;
};

} // namespace Primitives

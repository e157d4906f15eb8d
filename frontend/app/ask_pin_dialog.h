// Asks for the User or the Admin PIN and logs that user in to the token in
// the background, after logging out whoever is logged in. Nested inside
// another dialog as its login gate (see login_gate.h), or hosted on its own.
// A wrong PIN with tries left keeps the prompt open with the tries shown; a
// blocked PIN or any other failure ends on a status page.
#pragma once

#include "backend/token_types.h"
#include "backend/types.h"
#include "frontend/primitives/dialog.h"

#include <QString>

#include <cstdint>

namespace Primitives {
class AskPinPage;
}

class AskPinDialog : public Primitives::Dialog {
    Q_OBJECT
public:
    // What the owning operation says on the prompt and its pages.
    struct Texts {
        // The operation's title: header of the PIN page and of every status page.
        QString title;
        // The prompt under the title, such as "Enter User PIN-code\nto change Zorvana label".
        QString header;
        // Bold title of the PIN-blocked page, such as "Can't change Zorvana label".
        QString failureTitle;
    };

    AskPinDialog(Backend::Types::tid_t tokenId, Backend::Types::Token::UserType userType, const Texts& texts,
                 QWidget* parent = nullptr);

    Primitives::AskPinPage* pinPage() const { return page; }

signals:
    // A wrong PIN while tries remain; the PIN page shows how many.
    void pinIncorrect(std::uint8_t leftAttempts);

    // Inherited closeRequested(): emitted after a successful login and
    // whenever the user closes the prompt or one of its status pages. An
    // owner tells the two apart by reading the token's access level.

public slots:
    // Logs in with the PIN on the page.
    void runPinCheck();

private:
    void onPinCheckFinished(std::exception_ptr failure);
    void showBlockedPage();
    void showFailurePage();

    Backend::Types::tid_t tokenId;
    Backend::Types::Token::UserType userType;
    Texts texts;
    Primitives::AskPinPage* page;
};

// Changes the User or the Admin PIN of a token. No login gate: its page asks
// for the current PIN with the new one, and the worker logs in with it right
// before the change. The requirements the new PIN must meet come from the
// token's PIN policies and minimal PIN length.
#pragma once

#include "backend/token_types.h"
#include "backend/types.h"
#include "frontend/primitives/change_pin_page.h"
#include "frontend/primitives/dialog.h"

#include <QString>

#include <exception>

class ChangePinDialog : public Primitives::Dialog {
    Q_OBJECT
public:
    ChangePinDialog(const Backend::Types::tid_t& tokenId, Backend::Types::Token::UserType userType);

    // The page's description of the token: for the User PIN control mode, who
    // may change it (in control mode) and the requirement list.
    static Primitives::ChangePinPage::GuiDesc getGuiDesc(Backend::Types::tid_t tokenId,
                                                         Backend::Types::Token::UserType userType);

    // Null when the token could not be read as the dialog opened.
    Primitives::ChangePinPage* changePage() const { return page; }

signals:
    // A text for under the current PIN field (a wrong PIN); empty clears it.
    void enteredPinError(QString err = QString());

public slots:
    // Logs in with the current PIN and sets the new one, in the background.
    void onChangePinRequested(Primitives::ChangePinPage::ChangeParam param);

private:
    // Whose PIN the request changes and who logged in for it; no PINs.
    struct RequestUsers {
        int userType;
        int loginUserType;
    };

    void onChangeFinished(std::exception_ptr failure, RequestUsers users);
    void showFailurePage(const QString& text, RequestUsers users);
    void showBlockedPage(RequestUsers users);

    Backend::Types::tid_t tokenId;
    QString title;
    Primitives::ChangePinPage* page = nullptr;
};

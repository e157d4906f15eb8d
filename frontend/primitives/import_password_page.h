// The page of the object import dialog that asks for the PKCS#12 container's
// password. The password goes out only with continuePressed: the page never
// logs or keeps it elsewhere.
#pragma once

#include "frontend/common/secret_text.h"
#include "frontend/primitives/dialog_page.h"

namespace Primitives {

class PinEdit;

class ImportPasswordPage : public DialogPage {
    Q_OBJECT
public:
    ImportPasswordPage(const QString& title, QWidget* parent = nullptr);

    PinEdit* passwordField() const;

signals:
    // "Continue" was pressed with this text in the field (empty allowed).
    void continuePressed(const Utils::SecretText& password);

private:
    PinEdit* password;
};

} // namespace Primitives

// The confirmation page of the object deletion dialog: asks whether the
// certificate (with or without its key pair) or the key pair should really be
// deleted and warns that it cannot be restored. It deletes nothing: the
// dialog adds the button that does.
#pragma once

#include "frontend/primitives/dialog_page.h"

#include <optional>
#include <string>

namespace Primitives {

class Label;

class DeleteObjectPage : public DialogPage {
    Q_OBJECT
public:
    // What the question names of a certificate. An empty field is one the
    // certificate does not give: the question then leaves it out.
    struct CertificateInfo {
        std::string owner;   // the subject's common name, UTF-8
        std::string expiry;  // end of validity, "dd.mm.yyyy"
    };

    // `kind` is the backend's object type: 0 certificate with its key pair,
    // 1 certificate alone, 2 key pair. Kinds 0 and 1 need `info` and throw
    // std::invalid_argument without it; kind 2 does not read it. Any other
    // kind gives an empty question and warning.
    DeleteObjectPage(const QString& title, int kind, const std::optional<CertificateInfo>& info,
                     QWidget* parent = nullptr);

    Label* warningLabel() const;

private:
    Label* warning;
};

} // namespace Primitives

// A PIN or password as the pages and dialogs hand it on: its UTF-8 bytes,
// wiped when the copy goes away, the string's in-object buffer included,
// however short the secret is. Copies made by Qt's signal and task machinery
// each wipe their own bytes.
#pragma once

#include <QMetaType>
#include <QString>

#include <string>
#include <string_view>

namespace Utils {

class SecretText {
public:
    SecretText() = default;
    // Takes the UTF-8 bytes of the text; the temporary conversion is wiped.
    explicit SecretText(const QString& text);
    // Takes the bytes over and wipes `text`.
    explicit SecretText(std::string& text);
    ~SecretText();

    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;

    std::string_view view() const noexcept { return bytes; }
    bool empty() const noexcept { return bytes.empty(); }

    friend bool operator==(const SecretText& secret, std::string_view text) noexcept { return secret.view() == text; }

private:
    std::string bytes;
};

}  // namespace Utils

Q_DECLARE_METATYPE(Utils::SecretText)

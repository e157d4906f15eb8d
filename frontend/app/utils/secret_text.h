// A copy of a PIN that a dialog hands to its worker: the bytes are wiped when
// the copy goes away, the string's in-object buffer included, however short
// the PIN is. Copies made by Qt's task machinery each wipe their own bytes.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace Utils {

// Overwrites every byte the string can hold (its whole capacity) and empties it.
void wipeText(std::string& text) noexcept;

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

private:
    std::string bytes;
};

}  // namespace Utils

/*
 * Keeps PIN bytes in a std::string and wipes that string whenever its bytes are dropped: on
 * destruction, before an assignment and in the moved-from source. wipeText first widens the string
 * to its full capacity, so it also overwrites bytes from longer earlier contents.
 */
#include "frontend/app/utils/secret_text.h"

#include "backend/source/pin_record.h"

#include <QByteArray>

namespace Utils {

void wipeText(std::string& text) noexcept
{
    // Bytes past the current size, left by earlier longer contents, are reached only once the size
    // covers the whole capacity.
    text.resize(text.capacity());  // within capacity: no allocation
    try {
        Backend::wipeMemory(text.data(), text.size());
    } catch (...) {
        // If the backend wipe throws, the same span is still overwritten with zeros, so the
        // function keeps its noexcept promise.
        text.assign(text.size(), '\0');
    }
    text.clear();
}

SecretText::SecretText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The QByteArray holds its own copy of the UTF-8 bytes, so it is overwritten before it goes
    // out of scope.
    Backend::wipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
}

SecretText::SecretText(std::string& text) : bytes(text)
{
    wipeText(text);
}

SecretText::~SecretText()
{
    wipeText(bytes);
}

SecretText::SecretText(const SecretText& other) : bytes(other.bytes) {}

SecretText& SecretText::operator=(const SecretText& other)
{
    if (this != &other) {
        // The old bytes are wiped first, because the assignment may reuse or replace this buffer.
        wipeText(bytes);
        bytes = other.bytes;
    }
    return *this;
}

// A move may leave the bytes of a short PIN in the source's buffer: wipe it.
SecretText::SecretText(SecretText&& other) noexcept : bytes(std::move(other.bytes))
{
    wipeText(other.bytes);
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        wipeText(bytes);
        bytes = std::move(other.bytes);
        // As in the move constructor, the moved-from string may still hold a short PIN.
        wipeText(other.bytes);
    }
    return *this;
}

}  // namespace Utils

#include "frontend/common/secret_text.h"

#include "backend/wipe_memory.h"

#include <QByteArray>

namespace Utils {
namespace {

// Overwrites every byte the string can hold (its whole capacity, the
// in-object buffer of a short text included) and empties it.
void wipe(std::string& text) noexcept
{
    text.resize(text.capacity());  // within capacity: no allocation
    try {
        Backend::wipeMemory(text.data(), text.size());
    } catch (...) {
        text.assign(text.size(), '\0');
    }
    text.clear();
}

}  // namespace

SecretText::SecretText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    Backend::wipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
}

SecretText::SecretText(std::string& text) : bytes(text)
{
    wipe(text);
}

SecretText::~SecretText()
{
    wipe(bytes);
}

SecretText::SecretText(const SecretText& other) : bytes(other.bytes) {}

SecretText& SecretText::operator=(const SecretText& other)
{
    if (this != &other) {
        wipe(bytes);
        bytes = other.bytes;
    }
    return *this;
}

// A move may leave the bytes of a short secret in the source's buffer: wipe it.
SecretText::SecretText(SecretText&& other) noexcept : bytes(std::move(other.bytes))
{
    wipe(other.bytes);
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        wipe(bytes);
        bytes = std::move(other.bytes);
        wipe(other.bytes);
    }
    return *this;
}

}  // namespace Utils

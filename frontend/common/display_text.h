// Text building shared by the certificate display's formatters.
#pragma once

#include <string>

namespace Utils::DisplayText {

// Rows are short: one allocation covers nearly all of them.
inline std::string reserved()
{
    std::string text;
    text.reserve(260);
    return text;
}

// Without the white space (blank, tab, line breaks) at both ends. Bytes of
// multi-byte UTF-8 characters are never taken for white space.
inline std::string trimmed(const std::string& text)
{
    const char* const space = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace Utils::DisplayText

/*
 * Builds the map from requirement text to check that a new User PIN is tested against.
 * userPinRules adds a minimal-length rule and one rule per set policy flag, using the local
 * character-class helpers. Because Rules is a std::map keyed by the translated text, the rules
 * come out sorted by that text, and a second rule with the same text would replace the first.
 */
#include "frontend/app/pin_rules.h"

#include "backend/factory_defaults.h"
#include "frontend/common/translation.h"

#include <QLatin1String>

#include <algorithm>

namespace PinRules {

namespace {

bool anyCharacter(const QString& pin, const std::function<bool(QChar)>& holds)
{
    return std::any_of(pin.begin(), pin.end(), holds);
}

bool isLower(QChar c)
{
    // ASCII letters are tested by range, other characters above 127 by their Unicode category, so
    // 'é' counts as lowercase.
    return (c >= 'a' && c <= 'z') || (c.unicode() > 127 && c.category() == QChar::Letter_Lowercase);
}

bool isUpper(QChar c)
{
    return (c >= 'A' && c <= 'Z') || (c.unicode() > 127 && c.category() == QChar::Letter_Uppercase);
}

bool isDigit(QChar c)
{
    return (c >= '0' && c <= '9') || (c.unicode() > 127 && c.category() == QChar::Number_DecimalDigit);
}

// Compared in place: the default PIN is never copied into a string of ours.
bool isFactoryDefault(const QString& pin)
{
    const Backend::FactoryDefaults defaults;
    const auto userPin = defaults.userPin();
    return pin == QLatin1String(userPin.data(), static_cast<int>(userPin.size()));
}

bool hasDifferentNeighbours(const QString& pin)
{
    // True when some adjacent pair differs, so "aaaa" fails and "aaab" passes; an empty or
    // one-character PIN has no differing pair and fails too.
    return std::adjacent_find(pin.begin(), pin.end(), std::not_equal_to<>()) != pin.end();
}

void addMinimalLength(Rules& rules, std::uint32_t length)
{
    rules[formatToQString("contain {1,num} or more characters", length)] = [length](const QString& pin) {
        // The lambda keeps its own copy of length and compares it with the PIN's length in UTF-16
        // code units.
        return static_cast<std::uint32_t>(pin.size()) >= length;
    };
}

}  // namespace

Rules userPinRules(const std::optional<Backend::Types::PinPoliciesInfo>& policies, std::uint8_t tokenMinLength)
{
    Rules rules;
    if (!policies) {
        // Without policies the length rule is added even for 0, where every PIN passes it.
        addMinimalLength(rules, tokenMinLength);
        return rules;
    }
    // The stricter of the two wins: policies asking for 4 on a token with 6 give 6.
    const std::uint32_t length = std::max(policies->minPinLength, tokenMinLength);
    if (length > 0) addMinimalLength(rules, length);
    const auto& flags = policies->flags;
    if (flags.requireLower)
        rules[translateToQString("contain at least one lowercase letter")] = [](const QString& pin) {
            return anyCharacter(pin, isLower);
        };
    if (flags.requireUpper)
        rules[translateToQString("contain at least one uppercase letter")] = [](const QString& pin) {
            return anyCharacter(pin, isUpper);
        };
    if (flags.requireDigit)
        rules[translateToQString("contain at least one number")] = [](const QString& pin) {
            return anyCharacter(pin, isDigit);
        };
    if (flags.requireSpecial)
        rules[translateToQString("contain at least one special character")] = [](const QString& pin) {
            // Special means QChar::isPunct, so Unicode symbols such as '+' do not count.
            return anyCharacter(pin, [](QChar c) { return c.isPunct(); });
        };
    // The rule is added when the policies do not allow the default PIN.
    if (!flags.allowDefault)
        rules[translateToQString("not be default")] = [](const QString& pin) { return !isFactoryDefault(pin); };
    if (flags.forbidRepeated)
        rules[translateToQString("not consist of repeated characters")] = hasDifferentNeighbours;
    return rules;
}

}  // namespace PinRules

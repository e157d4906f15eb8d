#include "frontend/common/translation.h"

#include <boost/locale/format.hpp>
#include <boost/locale/message.hpp>

#include <climits>
#include <locale>
#include <sstream>
#include <string>

namespace {

const char* const domain = "zorvana";

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string translated(const char* msgid, const std::locale& locale)
{
    return boost::locale::translate(msgid).str(locale, domain);
}

// The plural form the catalogue gives the id for `count`, else the plain
// translation. A plural lookup of an entry without plural forms comes back as
// the id for most counts, which sends it to the plain lookup.
std::string translatedForCount(const char* msgid, std::uint64_t count, const std::locale& locale)
{
    // Plural rules look at the last digits; keep them within an int.
    const int n = count <= INT_MAX ? static_cast<int>(count) : static_cast<int>(count % 1000000u) + 1000000;
    std::string text = boost::locale::translate(msgid, msgid, n).str(locale, domain);
    return text != msgid ? text : translated(msgid, locale);
}

template <typename... Values>
QString format(const std::string& pattern, const std::locale& locale, const Values&... values)
{
    boost::locale::format formatter(pattern);
    (formatter % ... % values);
    std::ostringstream out;
    out.imbue(locale);
    out << formatter;
    return fromUtf8(out.str());
}

} // namespace

QString translateToQString(const char* msgid)
{
    return fromUtf8(translated(msgid, std::locale()));
}

QString formatToQString(const char* msgid, std::uint32_t first)
{
    const std::locale locale;
    return format(translatedForCount(msgid, first, locale), locale, first);
}

QString formatToQString(const char* msgid, std::uint32_t first, std::uint32_t second)
{
    const std::locale locale;
    return format(translatedForCount(msgid, first, locale), locale, first, second);
}

QString formatToQString(const char* msgid, std::uint64_t first, std::uint64_t second)
{
    const std::locale locale;
    return format(translatedForCount(msgid, first, locale), locale, first, second);
}

QString formatToQString(const char* msgid, const std::string& first)
{
    const std::locale locale;
    return format(translated(msgid, locale), locale, first);
}

QString formatToQString(const char* msgid, const std::string& first, const std::string& second)
{
    const std::locale locale;
    return format(translated(msgid, locale), locale, first, second);
}

QString formatToQString(const char* msgid, const std::string& first, int second)
{
    const std::locale locale;
    return format(translated(msgid, locale), locale, first, second);
}

QString translatePluralToQString(const char* singular, const char* plural, long count)
{
    // The plural rules look at the last two digits and at 0 and 1; a count
    // too large for the library's int keeps those.
    const unsigned long magnitude =
        count < 0 ? 0UL - static_cast<unsigned long>(count) : static_cast<unsigned long>(count);
    const unsigned long reduced = magnitude < 1000000 ? magnitude : magnitude % 1000000 + 1000000;
    const int pluralCount = static_cast<int>(reduced);
    return fromUtf8(boost::locale::translate(singular, plural, pluralCount).str(std::locale(), domain));
}

QString translateToQStringWithContext(const char* context, const char* msgid)
{
    return fromUtf8(boost::locale::translate(context, msgid).str(std::locale(), domain));
}

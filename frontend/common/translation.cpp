#include "frontend/common/translation.h"

#include <boost/locale/format.hpp>
#include <boost/locale/message.hpp>

#include <locale>
#include <sstream>
#include <string>

namespace {

const char* const domain = "zorvana";

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

template <typename... Values>
QString format(const char* msgid, Values... values)
{
    const std::locale locale;
    boost::locale::format formatter(boost::locale::translate(msgid).str(locale, domain));
    (formatter % ... % values);
    std::ostringstream out;
    out.imbue(locale);
    out << formatter;
    return fromUtf8(out.str());
}

} // namespace

QString translateToQString(const char* msgid)
{
    return fromUtf8(boost::locale::translate(msgid).str(std::locale(), domain));
}

QString formatToQString(const char* msgid, std::uint32_t first)
{
    return format(msgid, first);
}

QString formatToQString(const char* msgid, std::uint32_t first, std::uint32_t second)
{
    return format(msgid, first, second);
}

QString translateToQStringWithContext(const char* context, const char* msgid)
{
    return fromUtf8(boost::locale::translate(context, msgid).str(std::locale(), domain));
}

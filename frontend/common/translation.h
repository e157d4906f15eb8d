// The translation entry points of the window. Every text shown is an English
// message id translated at the moment it is shown, from the catalogues of the
// process-wide locale (see locale_setup.h). Ids the catalogue lacks come back
// unchanged. Safe on any thread once the locale is installed.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

// Marks an id that is translated later (kept in a table, say) so the
// catalogue check finds it; it does nothing at run time.
#define N_(msgid) msgid

QString translateToQString(const char* msgid);

// Translates the id, then fills its "{1}" / "{1,num}" / "{2,num}" placeholders;
// "num" follows the locale's number grouping. When the catalogue gives the id
// plural forms (an entry whose msgid_plural repeats the id), the first number
// chooses the form, so a Russian text can say "2 попытки" and "5 попыток".
QString formatToQString(const char* msgid, std::uint32_t first);
QString formatToQString(const char* msgid, std::uint32_t first, std::uint32_t second);
// The same for counts that may pass 32 bits (byte counts of a token's memory).
QString formatToQString(const char* msgid, std::uint64_t first, std::uint64_t second);
// The same with UTF-8 texts, and a text and a number, as the values.
QString formatToQString(const char* msgid, const std::string& first);
QString formatToQString(const char* msgid, const std::string& first, const std::string& second);
QString formatToQString(const char* msgid, const std::string& first, int second);

// Translates the singular/plural pair in the form the catalogue's plural rule
// picks for `count`; placeholders are left for the caller.
QString translatePluralToQString(const char* singular, const char* plural, long count);

// The same lookup under a gettext message context.
QString translateToQStringWithContext(const char* context, const char* msgid);

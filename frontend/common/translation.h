// The translation entry points of the window. Every text shown is an English
// message id translated at the moment it is shown, from the catalogues of the
// process-wide locale (see locale_setup.h). Ids the catalogue lacks come back
// unchanged. Safe on any thread once the locale is installed.
#pragma once

#include <QString>

#include <cstdint>

// Marks an id that is translated later (kept in a table, say) so the
// catalogue check finds it; it does nothing at run time.
#define N_(msgid) msgid

QString translateToQString(const char* msgid);

// Translates the id, then fills its "{1}" / "{1,num}" / "{2,num}" placeholders;
// "num" follows the locale's number grouping.
QString formatToQString(const char* msgid, std::uint32_t first);
QString formatToQString(const char* msgid, std::uint32_t first, std::uint32_t second);

// The same lookup under a gettext message context.
QString translateToQStringWithContext(const char* context, const char* msgid);

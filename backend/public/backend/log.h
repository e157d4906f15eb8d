// The logging hook: every log call of the program passes a fixed message text
// and the caller's source location. By default nothing is recorded; a sink can
// be installed (tests use one to see the texts).
#pragma once

#include <functional>
#include <source_location>
#include <string_view>

namespace Backend {

using LogSink = std::function<void(std::string_view message, const std::source_location& where)>;

// Never throws: a sink that fails is ignored, so logging is safe inside
// error handling and destructors.
void log(std::string_view message, const std::source_location& where = std::source_location::current()) noexcept;

// The same with what failed added: the sink sees "message: detail". The
// detail is an exception's text, so a support request can say what failed;
// never pass a PIN, a password or a key.
void log(std::string_view message, std::string_view detail,
         const std::source_location& where = std::source_location::current()) noexcept;

// Replaces the sink; an empty sink records nothing. Returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace Backend

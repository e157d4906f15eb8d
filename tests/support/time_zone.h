// Pins the process's local time zone for the life of an object (date tests
// must not depend on the machine's zone).
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace zv_support {

// Sets TZ for the life of the object; the C library reads it again at once.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = ::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace zv_support

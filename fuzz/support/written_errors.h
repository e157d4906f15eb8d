// The failures the parsers are written to answer bad input with. A fuzz
// target catches exactly these; anything else escaping it is a fault.
#pragma once

#include <boost/date_time/gregorian/greg_date.hpp>

#include <cstring>
#include <exception>
#include <stdexcept>

namespace zv_fuzz {

// The date library's own errors for impossible date fields, and the local
// time conversion's failure, which the object JSON lets pass.
inline bool isWrittenDateError(const std::exception& error) {
    if (dynamic_cast<const boost::gregorian::bad_day_of_month*>(&error) != nullptr ||
        dynamic_cast<const boost::gregorian::bad_month*>(&error) != nullptr ||
        dynamic_cast<const boost::gregorian::bad_year*>(&error) != nullptr)
        return true;
    return dynamic_cast<const std::runtime_error*>(&error) != nullptr &&
           std::strcmp(error.what(), "could not convert calendar time to local time") == 0;
}

}  // namespace zv_fuzz

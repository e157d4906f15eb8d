// The one exception of the certificate and key describer; callers catch it as
// std::exception.
#pragma once

#include <exception>
#include <string>

class DerParserException : public std::exception {
public:
    explicit DerParserException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/*
 * Turns single ASN.1 values from OpenSSL into the text the object description shows.
 * ossl_to_string picks integer, time or UTF-8 handling by the value's own ASN.1 type,
 * ossl_to_hex_string writes content bytes through hexString, and ip_to_string formats iPAddress
 * octets. Times pass through tm_to_string, which turns OpenSSL's UTC broken-down time into local
 * time. OpenSSL conversion failures leave as DerParserException and local-time failures as
 * std::runtime_error, and OpenSSL allocations sit in owning handles, so they are freed when a
 * conversion throws.
 */
#include "backend/source/parser/ossl_to_string.h"

#include "backend/source/parser/der_parser_exception.h"
#include "backend/source/parser/ossl_handles.h"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/ptime.hpp>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Backend {
namespace {

using OsslText = std::unique_ptr<char, decltype([](char* text) { OPENSSL_free(text); })>;

// Goes through a BIGNUM because BN_bn2hex gives the value's magnitude in upper-case hexadecimal,
// with a leading '-' for a negative value. The value 171 comes back as "AB" and is returned as
// "ab".
std::string integerToString(const ASN1_INTEGER* value) {
    const BignumHandle number(ASN1_INTEGER_to_BN(value, nullptr));
    if (!number) throw DerParserException("unable to convert asn1 integer");
    const OsslText text(BN_bn2hex(number.get()));
    if (!text) throw DerParserException("unable to convert asn1 integer");
    std::string result(text.get());
    // The cast to unsigned char keeps std::tolower defined for any byte.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string timeToString(const ASN1_TIME* value) {
    std::tm utc{};
    // ASN1_TIME_to_tm accepts both UTCTime and GeneralizedTime and fills a UTC broken-down time.
    if (ASN1_TIME_to_tm(value, &utc) != 1) throw DerParserException("unable to convert asn1 time");
    return tm_to_string(utc);
}

std::string stringToUtf8(const ASN1_STRING* value) {
    unsigned char* converted = nullptr;
    const int length = ASN1_STRING_to_UTF8(&converted, value);
    if (length < 0) {
        // Not convertible (a UTF8String holding invalid bytes, for one): the
        // stored bytes as they are.
        const auto* data = reinterpret_cast<const char*>(ASN1_STRING_get0_data(value));
        return std::string(data, static_cast<std::size_t>(ASN1_STRING_length(value)));
    }
    // OpenSSL allocated the converted text, so it must be released with OPENSSL_free. The length
    // is taken from the conversion rather than from a NUL, so embedded zero bytes are kept.
    const OsslText owned(reinterpret_cast<char*>(converted));
    return std::string(owned.get(), static_cast<std::size_t>(length));
}

}  // namespace

// Each byte becomes two lower-case digits, high nibble first: {0x0a, 0xff} gives "0aff". A count
// of 0 gives an empty string.
std::string hexString(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string ossl_to_string(const ASN1_STRING* value) {
    switch (ASN1_STRING_type(value)) {
        case V_ASN1_INTEGER:
        case V_ASN1_NEG_INTEGER:
            return integerToString(value);
        case V_ASN1_UTCTIME:
        case V_ASN1_GENERALIZEDTIME:
            return timeToString(value);
        default:
            return stringToUtf8(value);
    }
}

std::string ossl_to_string(const ASN1_OBJECT* object) {
    // With a null buffer OBJ_obj2txt returns only the length the text needs, without the NUL. The
    // last argument 1 forces the dotted numeric form. The second call gets one byte more for the
    // NUL, which the resize then drops.
    const int length = OBJ_obj2txt(nullptr, 0, object, 1);
    if (length < 0) throw DerParserException("unable to get length of asn1 object");
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 1) < 0)
        throw DerParserException("unable to stringify asn1 object");
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string ossl_to_hex_string(const ASN1_STRING* value) {
    return hexString(ASN1_STRING_get0_data(value), static_cast<std::size_t>(ASN1_STRING_length(value)));
}

std::string ossl_to_hex_string(const ASN1_OBJECT* object) {
    // A length of 0 means the object carries no encoded identifier to print.
    const std::size_t length = OBJ_length(object);
    if (length == 0) throw DerParserException("unable to decode asn1 object");
    return hexString(OBJ_get0_data(object), length);
}

std::string ossl_to_hex_string(const ASN1_TYPE* value) {
    const int type = ASN1_TYPE_get(value);
    switch (type) {
        case -1:
        case 0:
        case V_ASN1_BOOLEAN:
        case V_ASN1_NULL:
        case V_ASN1_OBJECT_DESCRIPTOR:
        case V_ASN1_EXTERNAL:
        case V_ASN1_REAL:
        case V_ASN1_ENUMERATED:
        case V_ASN1_SEQUENCE:
        case V_ASN1_SET:
        case V_ASN1_UTCTIME:
        case V_ASN1_GENERALIZEDTIME:
            throw DerParserException("unable to stringify specified ASN1_TYPE");
        case V_ASN1_INTEGER:
            // An integer is printed as its value rather than its content bytes, so content 00 AB
            // gives "ab", not "00ab".
            return integerToString(value->value.integer);
        case V_ASN1_OBJECT:
            return ossl_to_hex_string(value->value.object);
        default:
            // Every other type is read as an ASN1_STRING and its content bytes are printed.
            return ossl_to_hex_string(value->value.asn1_string);
    }
}

std::string ip_to_string(const ASN1_OCTET_STRING* address) {
    const unsigned char* bytes = ASN1_STRING_get0_data(address);
    char text[40];
    switch (ASN1_STRING_length(address)) {
        case 4:
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
            return text;
        case 16: {
            std::string result;
            // 39 is eight groups of four digits plus seven colons. The 40-byte buffer above fits
            // the longest IPv4 text with room to spare.
            result.reserve(39);
            for (int group = 0; group < 8; ++group) {
                if (group != 0) result += ':';
                result += hexString(bytes + 2 * group, 2);
            }
            return result;
        }
        default:
            throw DerParserException("invalid ip data length");
    }
}

std::string tm_to_string(const std::tm& utc) {
    // Builds the date first so that impossible fields fail with the date
    // library's own errors.
    const boost::posix_time::ptime instant = boost::posix_time::ptime_from_tm(utc);
    // The epoch offset goes negative before 1970; localtime_r takes that, so
    // such times are shown like any other.
    const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    // The seconds between 1970 and the UTC instant, so localtime_r can apply the local zone and
    // its daylight saving rule.
    const std::time_t seconds = static_cast<std::time_t>((instant - epoch).total_seconds());
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    char text[32];
    // strftime returns 0 when the text does not fit in 32 bytes, which only a year with an unusual
    // number of digits could cause.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        throw std::runtime_error("could not convert calendar time to local time");
    return text;
}

}  // namespace Backend

// Text forms of single ASN.1 values.
#include "backend/source/parser/der_parser_exception.h"
#include "backend/source/parser/ossl_handles.h"
#include "backend/source/parser/ossl_to_string.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>

#include <stdexcept>

namespace parser_test {
namespace {

using Backend::ossl_to_hex_string;
using Backend::ossl_to_string;

using Asn1StringHandle = std::unique_ptr<ASN1_STRING, Backend::OsslFree<ASN1_STRING_free>>;
using Asn1TypeHandle = std::unique_ptr<ASN1_TYPE, Backend::OsslFree<ASN1_TYPE_free>>;

// Builds an ASN1_INTEGER that the handle frees; a temporary such as integer(value).get() stays
// alive until the end of its full expression, so the pointer is valid for the call it is passed
// to.
Asn1StringHandle integer(long value) {
    Asn1StringHandle number(ASN1_INTEGER_new());
    ASN1_INTEGER_set(number.get(), value);
    return number;
}

// The length is passed explicitly, so the stored bytes are exactly those of bytes, embedded zeros
// included, as the BMP and IP cases need.
Asn1StringHandle stringOf(int type, const std::string& bytes) {
    Asn1StringHandle text(ASN1_STRING_type_new(type));
    ASN1_STRING_set(text.get(), bytes.data(), static_cast<int>(bytes.size()));
    return text;
}

// Twelve digits and Z parse as UTCTime, fourteen as GeneralizedTime; a rejected text is reported,
// but the handle is still returned.
Asn1StringHandle timeOf(const char* text) {
    Asn1StringHandle time(ASN1_TIME_new());
    EXPECT_EQ(ASN1_TIME_set_string(time.get(), text), 1) << text;
    return time;
}

// Returns what() of any std::exception the call throws, or "no failure", so a missing throw shows
// up as a mismatched text.
template <typename Call>
std::string failureText(Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(OsslToString, IntegersAsLowerCaseHexadecimal) {
    // Each byte becomes two digits, so 256 gives "0100" and 5 gives "05", while zero is the single
    // "0" and -255 is its magnitude after a minus sign, "-ff".
    const std::pair<long, const char*> cases[] = {{0, "0"}, {-255, "-ff"}, {256, "0100"}, {0xA1B2, "a1b2"}, {5, "05"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(ossl_to_string(integer(value).get()), text) << value;
}

TEST(OsslToString, StringsAsUtf8OrTheirRawBytes) {
    // The literal holds zero bytes, hence the explicit length 4; the two-byte BMP characters come
    // back as UTF-8 "Ab".
    EXPECT_EQ(ossl_to_string(stringOf(V_ASN1_BMPSTRING, std::string("\0A\0b", 4)).get()), "Ab");
    EXPECT_EQ(ossl_to_string(stringOf(V_ASN1_T61STRING, "caf\xe9").get()), "caf\xc3\xa9");
    // Not UTF-8: the stored bytes unchanged.
    EXPECT_EQ(ossl_to_string(stringOf(V_ASN1_UTF8STRING, "bad \xc3\x28").get()), "bad \xc3\x28");
    EXPECT_EQ(ossl_to_hex_string(stringOf(V_ASN1_OCTET_STRING, "").get()), "");
    EXPECT_EQ(ossl_to_hex_string(stringOf(V_ASN1_OCTET_STRING, "\x01\xab").get()), "01ab");
}

TEST(OsslToString, ObjectIdentifiersAreAlwaysDotted) {
    // Dotted even though commonName has a short name; the hexadecimal form is the identifier's
    // encoded content bytes, and an object without content gives empty text, but its hexadecimal
    // form throws.
    EXPECT_EQ(ossl_to_string(OBJ_nid2obj(NID_commonName)), "2.5.4.3");
    EXPECT_EQ(ossl_to_hex_string(OBJ_nid2obj(NID_commonName)), "550403");
    const Backend::Asn1ObjectHandle empty(ASN1_OBJECT_new());
    EXPECT_EQ(ossl_to_string(empty.get()), "");
    EXPECT_EQ(failureText([&] { ossl_to_hex_string(empty.get()); }), "unable to decode asn1 object");
}

TEST(OsslToString, AnyValuesByType) {
    // ASN1_TYPE_set takes over value, so callers release() their handles first, leaving the
    // ASN1_TYPE handle as the only owner.
    const auto any = [](int type, void* value) {
        Asn1TypeHandle handle(ASN1_TYPE_new());
        ASN1_TYPE_set(handle.get(), type, value);
        return handle;
    };
    EXPECT_EQ(ossl_to_hex_string(any(V_ASN1_INTEGER, integer(5).release()).get()), "05");
    EXPECT_EQ(ossl_to_hex_string(any(V_ASN1_OBJECT, OBJ_nid2obj(NID_commonName)).get()), "550403");
    EXPECT_EQ(ossl_to_hex_string(any(V_ASN1_UTF8STRING, stringOf(V_ASN1_UTF8STRING, "hi").release()).get()), "6869");
    // NULL, BOOLEAN and UTCTime values fail with one message; for BOOLEAN, ASN1_TYPE_set uses only
    // whether the pointer is non-null.
    EXPECT_EQ(failureText([&] { ossl_to_hex_string(any(V_ASN1_NULL, nullptr).get()); }),
              "unable to stringify specified ASN1_TYPE");
    EXPECT_EQ(failureText([&] { ossl_to_hex_string(any(V_ASN1_BOOLEAN, reinterpret_cast<void*>(1)).get()); }),
              "unable to stringify specified ASN1_TYPE");
    EXPECT_EQ(failureText([&] { ossl_to_hex_string(any(V_ASN1_UTCTIME, timeOf("240305140709Z").release()).get()); }),
              "unable to stringify specified ASN1_TYPE");
}

TEST(OsslToString, IpAddresses) {
    // Four bytes give dotted decimal and sixteen give eight groups of four digits with leading
    // zeros and no shortened zero runs; five bytes throw.
    EXPECT_EQ(Backend::ip_to_string(stringOf(V_ASN1_OCTET_STRING, std::string("\xc0\xa8\x00\x01", 4)).get()), "192.168.0.1");
    EXPECT_EQ(Backend::ip_to_string(stringOf(V_ASN1_OCTET_STRING, std::string(15, '\0') + "\x01").get()),
              "0000:0000:0000:0000:0000:0000:0000:0001");
    EXPECT_EQ(Backend::ip_to_string(
                  stringOf(V_ASN1_OCTET_STRING, std::string("\x20\x01\x0d\xb8\0\0\0\0\0\0\0\0\xab\xcd\0\x01", 16)).get()),
              "2001:0db8:0000:0000:0000:0000:abcd:0001");
    EXPECT_EQ(failureText([] { Backend::ip_to_string(stringOf(V_ASN1_OCTET_STRING, "12345").get()); }),
              "invalid ip data length");
}

// POSIX zone texts count offsets west of UTC as positive, so "<+03>-3" turns 14:07:09Z into
// 17:07:09, and EST5EDT shows July four hours behind (10:07:09) but January five (09:07:09).
TEST(OsslToString, TimesInTheLocalZone) {
    struct Case {
        const char* zone;
        const char* time;
        const char* text;
    };
    const Case cases[] = {
        {"UTC0", "240305140709Z", "2024-03-05 14:07:09"},
        {"<+03>-3", "240305140709Z", "2024-03-05 17:07:09"},
        // Summer time applies to the instant described, not to today.
        {"EST5EDT,M3.2.0,M11.1.0", "20240705140709Z", "2024-07-05 10:07:09"},
        {"EST5EDT,M3.2.0,M11.1.0", "20240105140709Z", "2024-01-05 09:07:09"},
        // Before 1970 like any other time.
        {"UTC0", "19691231235959Z", "1969-12-31 23:59:59"},
        {"<+03>-3", "19691231235959Z", "1970-01-01 02:59:59"},
        {"<+0530>-5:30", "19300101000000Z", "1930-01-01 05:30:00"},
        {"UTC0", "99991231235959Z", "9999-12-31 23:59:59"},
    };
    for (const auto& one : cases) {
        const TimeZone zone(one.zone);
        EXPECT_EQ(ossl_to_string(timeOf(one.time).get()), one.text) << one.zone << " " << one.time;
    }
}

TEST(OsslToString, ImpossibleDatesFailWithTheDateLibrarysWords) {
    const TimeZone zone("UTC0");
    // tm_year counts from 1900 and tm_mon from zero, so month 13 is stored as index 12; the
    // value-initialised tm is at midnight.
    const auto textOf = [](int year, int month, int day) {
        std::tm utc{};
        utc.tm_year = year - 1900;
        utc.tm_mon = month - 1;
        utc.tm_mday = day;
        return failureText([&] { Backend::tm_to_string(utc); });
    };
    EXPECT_EQ(textOf(2024, 1, 32), "Day of month value is out of range 1..31");
    EXPECT_EQ(textOf(2024, 13, 1), "Month number is out of range 1..12");
    EXPECT_EQ(textOf(1300, 1, 1), "Year is out of valid range: 1400..9999");
    // 2023 is not a leap year, so 29 February fails even though 29 lies within 1..31.
    EXPECT_EQ(textOf(2023, 2, 29), "Day of month is not valid for year");
}

}  // namespace
}  // namespace parser_test

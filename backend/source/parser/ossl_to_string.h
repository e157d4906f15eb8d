// Text forms of single ASN.1 values as the object JSON writes them.
#pragma once

#include <openssl/asn1.h>

#include <ctime>
#include <string>

namespace Backend {

// ASN1_INTEGER, ASN1_TIME and the character strings are one C type in
// OpenSSL, so the value's own ASN.1 type picks the form: an integer gives
// lower-case hexadecimal, a time local "%Y-%m-%d %H:%M:%S", anything else its
// UTF-8 text (its raw bytes when OpenSSL cannot convert it).
std::string ossl_to_string(const ASN1_STRING* value);
// Always the dotted numeric form, never OpenSSL's names.
std::string ossl_to_string(const ASN1_OBJECT* object);

// The content bytes in lower-case hexadecimal.
std::string ossl_to_hex_string(const ASN1_STRING* value);
// The identifier's DER content bytes (no tag and length).
std::string ossl_to_hex_string(const ASN1_OBJECT* object);
// Chosen by the value's type; BOOLEAN, NULL, SEQUENCE, times and a few more are refused.
std::string ossl_to_hex_string(const ASN1_TYPE* value);

// The octets of an iPAddress general name: 4 or 16 bytes.
std::string ip_to_string(const ASN1_OCTET_STRING* address);

// A UTC broken-down time as local "%Y-%m-%d %H:%M:%S".
std::string tm_to_string(const std::tm& utc);

std::string hexString(const unsigned char* bytes, std::size_t count);

}  // namespace Backend

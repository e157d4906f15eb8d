// What the openssl CLI prints about a certificate file, in the forms the
// object JSON uses, so documents can be checked against an independent reader.
#pragma once

#include "backend/source/parser/object_json.h"

#include <string>
#include <vector>

namespace parser_test {

// The body lines of `openssl x509 -ext NAME`, without their indentation.
std::vector<std::string> opensslExtension(const std::string& file, const std::string& name);
// `openssl x509 -noout -text`.
std::string opensslText(const std::string& file);
// "-serial" as lower-case hexadecimal.
std::string opensslSerial(const std::string& file);
// "issuer" or "subject" as a name object of the object JSON.
Backend::json opensslName(const std::string& file, const std::string& which);
// "startdate" or "enddate" as local time text in the zone TZ names now.
std::string opensslDate(const std::string& file, const std::string& which);
// An OpenSSL text time ("Mar  5 14:07:09 2024 GMT") or a UTC "%Y-%m-%d
// %H:%M:%S" text as local time text, by the date CLI.
std::string localTimeByDateCli(const std::string& time);

// The object JSON key of a name attribute, by dotted identifier.
std::string attributeKey(const std::string& oid);
// Dotted identifier of an OpenSSL short or long name (or of a dotted text).
std::string dottedOid(const std::string& name);

// Checks one extension entry of a document against the CLI's decoding;
// entries the CLI cannot show are passed over.
void expectExtensionMatchesCli(const std::string& file, const Backend::json& entry);

}  // namespace parser_test

/*
 * Runs the openssl and date command-line tools through run and turns their printed text into the
 * shapes the parser's JSON documents use, so tests can compare a document with what the CLI reads
 * from the same file. The small text helpers split the output into lines and parts, while mapping
 * tables translate the CLI's labels and short names into the document's ids. dottedOid goes
 * through OpenSSL's object table to produce dotted identifiers. expectExtensionMatchesCli
 * dispatches on an entry's id and rebuilds the expected value from the CLI's extension text. All
 * times pass through date, so both sides are shown in the current local zone.
 */
#include "openssl_cli.h"

#include "test_support.h"

#include <openssl/objects.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace parser_test {
namespace {

using Backend::json;

// Returns every line without its newline, empty lines included; a final newline adds no empty line
// at the end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string trim(const std::string& text) {
    // Removes blanks, tabs and line ends from both ends. Empty text, or text made only of these
    // characters, gives "".
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Every occurrence of the separator splits the text: "a, , b" by ", " gives "a", "", "b".
    // Empty text gives one empty part, never an empty vector.
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string lowerHexWithoutColons(std::string text) {
    // "8F:0A" becomes "8f0a", the way the document writes hex.
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string quoted(const std::string& text) {
    // Keeps a path containing spaces as one word on the shell command line.
    return "'" + text + "'";
}

// "2001:DB8:0:0:0:0:0:1" as the object JSON writes IPv6: every group four digits.
std::string fullIpv6(const std::string& text) {
    std::string result;
    for (const auto& group : split(text, ":")) {
        if (!result.empty()) result += ':';
        // Each group is left-padded to four digits: "DB8" becomes "0db8" and "1" becomes "0001".
        result += std::string(4 - group.size(), '0') + group;
    }
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// "email:a, DNS:b, ..." as {"id", "value"} pairs the CLI can show.
json generalNames(const std::string& text) {
    // Maps the CLI's prefixes to the document's general name ids; a part that matches no prefix
    // adds nothing to the result.
    static const std::vector<std::pair<std::string, std::string>> kinds = {
        {"email:", "rfc822Name"}, {"DNS:", "dNSName"},           {"IP Address:", "iPAddress"},
        {"URI:", "uniformResourceIdentifier"}, {"Registered ID:", "registeredID"}, {"DirName:", "directoryName"},
        {"othername:", "otherName"}, {"X400Name:", "x400Address"}, {"EdiPartyName:", "ediPartyName"},
    };
    json names = json::array();
    for (const auto& part : split(text, ", ")) {
        for (const auto& [prefix, id] : kinds) {
            // A starts-with test; only the one matching prefix builds an entry.
            if (part.rfind(prefix, 0) != 0) continue;
            std::string value = part.substr(prefix.size());
            json name = {{"id", id}};
            // Only an IPv6 value contains ':', and it is padded to match the document; IPv4 text
            // is compared as printed.
            if (id == "iPAddress" && value.find(':') != std::string::npos) value = fullIpv6(value);
            // The CLI may print a registered ID by name, while the document uses the dotted form.
            if (id == "registeredID") value = dottedOid(value);
            // Values the CLI prints in a form of its own are compared by kind only.
            if (id != "directoryName" && id != "otherName" && id != "x400Address" && id != "ediPartyName")
                name["value"] = value;
            names.push_back(name);
        }
    }
    return names;
}

// The document's general names with only what the CLI shows.
json comparableNames(const json& names) {
    json result = json::array();
    for (const auto& name : names) {
        json copy = {{"id", name["id"]}};
        const std::string id = name["id"];
        // Uses the same four kinds as generalNames, so both sides drop the values of the same
        // kinds.
        if (id != "directoryName" && id != "otherName" && id != "x400Address" && id != "ediPartyName")
            copy["value"] = name["value"];
        result.push_back(copy);
    }
    return result;
}

std::string cliExtensionName(const std::string& id) {
    // Document ids whose -ext name differs; any other id is passed through unchanged.
    static const std::map<std::string, std::string> names = {
        {"extKeyUsage", "extendedKeyUsage"},
        {"cRLDistributionPoints", "crlDistributionPoints"},
        {"infoAccess", "authorityInfoAccess"},
    };
    const auto found = names.find(id);
    return found != names.end() ? found->second : id;
}

}  // namespace

std::vector<std::string> opensslExtension(const std::string& file, const std::string& name) {
    auto all = lines(run("openssl x509 -noout -in " + quoted(file) + " -ext " + name));
    std::vector<std::string> body;
    // The first output line is skipped as the heading. The remaining lines are returned trimmed,
    // with blank ones dropped.
    for (std::size_t i = 1; i < all.size(); ++i)
        if (!trim(all[i]).empty()) body.push_back(trim(all[i]));
    return body;
}

std::string opensslText(const std::string& file) {
    return run("openssl x509 -noout -text -in " + quoted(file));
}

std::string opensslSerial(const std::string& file) {
    const std::string line = trim(run("openssl x509 -noout -serial -in " + quoted(file)));
    // Keeps the text after '=' and lowers it: "serial=8F0A" gives "8f0a".
    return lowerHexWithoutColons(line.substr(line.find('=') + 1));
}

json opensslName(const std::string& file, const std::string& which) {
    const auto all =
        lines(run("openssl x509 -noout -" + which + " -nameopt oid,sep_multiline,utf8,-esc_msb -in " + quoted(file)));
    json name;
    for (std::size_t i = 1; i < all.size(); ++i) {
        const std::string entry = trim(all[i]);
        const auto equals = entry.find('=');
        // update overwrites an existing key, so a repeated attribute keeps its last value.
        name.update(json{{attributeKey(entry.substr(0, equals)), entry.substr(equals + 1)}});
    }
    return name;
}

std::string localTimeByDateCli(const std::string& time) {
    // A bare "%Y-%m-%d %H:%M:%S" text is UTC.
    const std::string input = time.find("GMT") == std::string::npos ? time + " UTC" : time;
    // The first 19 characters are "YYYY-MM-DD HH:MM:SS", the document's time form.
    return trim(run("date -d " + quoted(input) + " '+%Y-%m-%d %H:%M:%S'").substr(0, 19));
}

std::string opensslDate(const std::string& file, const std::string& which) {
    const std::string line = trim(run("openssl x509 -noout -" + which + " -in " + quoted(file)));
    // The part after '=' ends in GMT and goes to date unchanged.
    return localTimeByDateCli(line.substr(line.find('=') + 1));
}

std::string attributeKey(const std::string& oid) {
    static const std::map<std::string, std::string> keys = {
        {"2.5.4.3", "commonName"},         {"2.5.4.4", "surname"},
        {"2.5.4.42", "givenName"},         {"2.5.4.6", "countryName"},
        {"2.5.4.8", "stateOrProvinceName"}, {"2.5.4.7", "localityName"},
        {"2.5.4.9", "streetAddress"},      {"2.5.4.10", "organizationName"},
        {"2.5.4.11", "organizationUnitName"}, {"2.5.4.12", "title"},
        {"1.2.840.113549.1.9.1", "emailAddress"}, {"1.2.643.100.1", "OGRN"},
        {"1.2.643.100.3", "SNILS"},        {"1.2.643.3.131.1.1", "INN"},
        {"1.2.643.100.4", "INNLE"},        {"1.2.643.100.5", "OGRNIP"},
    };
    const auto found = keys.find(oid);
    // An OID without a table entry comes back as it is, so an unknown attribute is expected to be
    // keyed by its dotted OID.
    return found != keys.end() ? found->second : oid;
}

std::string dottedOid(const std::string& name) {
    // With no_name 0, OBJ_txt2obj accepts a short name, a long name or dotted text. A name it does
    // not know fails the test and is returned unchanged.
    const Backend::Asn1ObjectHandle object(OBJ_txt2obj(name.c_str(), 0));
    EXPECT_TRUE(object) << name;
    if (!object) return name;
    char text[128];
    // The last argument 1 makes OBJ_obj2txt write the dotted form even for a known object.
    OBJ_obj2txt(text, sizeof text, object.get(), 1);
    return text;
}

void expectExtensionMatchesCli(const std::string& file, const json& entry) {
    const std::string id = entry["id"];
    // Ids holding a dot are extensions without a registered name.
    if (id.find('.') != std::string::npos || id == "identificationKind") return;  // the CLI shows raw bytes
    SCOPED_TRACE(file + ": " + id);
    const auto body = opensslExtension(file, cliExtensionName(id));
    ASSERT_FALSE(body.empty());
    // An entry without a value is compared as null.
    const json& value = entry.contains("value") ? entry["value"] : json();

    if (id == "basicConstraints") {
        std::string expected = value["ca"] ? "CA:TRUE" : "CA:FALSE";
        // Example: {"ca":true,"pathLenConstraint":0} must print as "CA:TRUE, pathlen:0".
        if (value.contains("pathLenConstraint")) expected += ", pathlen:" + std::to_string(int(value["pathLenConstraint"]));
        EXPECT_EQ(body[0], expected);
    } else if (id == "keyUsage") {
        static const std::map<std::string, std::string> names = {
            {"Digital Signature", "digitalSignature"}, {"Non Repudiation", "nonRepudiation"},
            {"Key Encipherment", "keyEncipherment"},   {"Data Encipherment", "dataEncipherment"},
            {"Key Agreement", "keyAgreement"},         {"Certificate Sign", "keyCertSign"},
            {"CRL Sign", "cRLSign"},                   {"Encipher Only", "encipherOnly"},
            {"Decipher Only", "decipherOnly"},
        };
        json expected = json::array();
        // at throws on a label that has no mapping, which fails the test.
        for (const auto& label : split(body[0], ", ")) expected.push_back(names.at(label));
        EXPECT_EQ(value, expected);
    } else if (id == "extKeyUsage") {
        json expected = json::array();
        // The CLI prints usages by name, and they are compared as dotted OIDs.
        for (const auto& label : split(body[0], ", ")) expected.push_back(dottedOid(label));
        EXPECT_EQ(value, expected);
    } else if (id == "certificatePolicies") {
        static const std::map<std::string, std::string> names = {
            {"1.2.643.100.113.1", "dsToolKc1"}, {"1.2.643.100.113.2", "dsToolKc2"}, {"1.2.643.100.113.3", "dsToolKc3"},
            {"1.2.643.100.113.4", "dsToolKv1"}, {"1.2.643.100.113.5", "dsToolKv2"}, {"1.2.643.100.113.6", "dsToolKa1"},
        };
        json expected = json::array();
        for (const auto& line : body) {
            // Only "Policy: " lines count, qualifier lines are skipped, and 8 is the length of
            // that prefix.
            if (line.rfind("Policy: ", 0) != 0) continue;
            const std::string oid = dottedOid(line.substr(8));
            // Policies listed in the table are named as the document names them; any other policy
            // stays dotted.
            expected.push_back(names.contains(oid) ? names.at(oid) : oid);
        }
        EXPECT_EQ(value, expected);
    } else if (id == "subjectKeyIdentifier") {
        EXPECT_EQ(value, lowerHexWithoutColons(body[0]));
    } else if (id == "authorityKeyIdentifier") {
        for (const auto& line : body) {
            // Each part of the identifier is checked only when the CLI prints it; serial and key
            // id are compared as lowercase hex without colons.
            if (line.rfind("keyid:", 0) == 0) {
                EXPECT_EQ(value["keyIdentifier"], lowerHexWithoutColons(line.substr(6)));
            } else if (line.rfind("serial:", 0) == 0) {
                EXPECT_EQ(value["certSerialNumber"], lowerHexWithoutColons(line.substr(7)));
            } else if (line.rfind("DirName:", 0) == 0) {
                EXPECT_EQ(value["certIssuer"][0]["id"], "directoryName");
            }
        }
    } else if (id == "subjectAltName" || id == "issuerAltName") {
        EXPECT_EQ(comparableNames(value), generalNames(body[0]));
    } else if (id == "cRLDistributionPoints") {
        // One point per "Full Name" or "Relative Name" line; the parts in order.
        json expected = json::array();
        static const std::map<std::string, std::string> reasons = {
            {"Unused", "unused"}, {"Key Compromise", "keyCompromise"}, {"CA Compromise", "cACompromise"},
            {"Affiliation Changed", "affiliationChanged"}, {"Superseded", "superseded"},
            {"Cessation Of Operation", "cessationOfOperation"}, {"Certificate Hold", "certificateHold"},
            {"Privilege Withdrawn", "privilegeWithdrawn"}, {"AA Compromise", "aACompromise"},
        };
        // body[++i] consumes the line after each heading. "Reasons:" and "CRL Issuer:" attach to
        // the latest point, so "Full Name:" followed by "URI:x" gives
        // {"distributionPoint":{"fullName":[{"id":"uniformResourceIdentifier","value":"x"}]}}.
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == "Full Name:") {
                expected.push_back({{"distributionPoint", {{"fullName", generalNames(body[++i])}}}});
            } else if (body[i] == "Relative Name:") {
                const std::string rdn = body[++i];
                const auto equals = rdn.find(" = ");
                // The attribute type before " = " goes to dotted form and then to the document's
                // key, for example commonName.
                json relative = {{attributeKey(dottedOid(rdn.substr(0, equals))), rdn.substr(equals + 3)}};
                expected.push_back({{"distributionPoint", {{"nameRelativeToCRLIssuer", relative}}}});
            } else if (body[i] == "Reasons:") {
                json names = json::array();
                for (const auto& label : split(body[++i], ", ")) names.push_back(reasons.at(label));
                expected.back()["reasons"] = names;
            } else if (body[i] == "CRL Issuer:") {
                expected.back()["cRLIssuer"] = generalNames(body[++i]);
            }
        }
        // Reduces the document's general names to what the CLI shows before comparing.
        json actual = value;
        for (auto& point : actual) {
            if (point.contains("distributionPoint") && point["distributionPoint"].contains("fullName"))
                point["distributionPoint"]["fullName"] = comparableNames(point["distributionPoint"]["fullName"]);
            if (point.contains("cRLIssuer")) point["cRLIssuer"] = comparableNames(point["cRLIssuer"]);
        }
        EXPECT_EQ(actual, expected);
    } else if (id == "infoAccess") {
        json expected = json::array();
        for (const auto& line : body) {
            // The access method is the text before " - ": OCSP and CA Issuers map to names, and
            // anything else maps to its dotted OID.
            const std::string method = line.substr(0, line.find(" - "));
            expected.push_back(method == "OCSP" ? "networkAccess"
                               : method == "CA Issuers" ? "caProviderAccess"
                                                        : dottedOid(method));
        }
        EXPECT_EQ(value, expected);
    } else if (id == "privateKeyUsagePeriod") {
        // "Not Before: <time>, Not After: <time>"
        const auto times = split(body[0], ", Not After: ");
        ASSERT_EQ(times.size(), 2u) << body[0];
        EXPECT_EQ(value["notBefore"], localTimeByDateCli(times[0].substr(std::string("Not Before: ").size())));
        EXPECT_EQ(value["notAfter"], localTimeByDateCli(times[1]));
    } else if (id == "subjectSignTool") {
        EXPECT_EQ(value, body[0]);
    } else if (id == "issuerSignTool") {
        json expected = json::object();
        for (const auto& line : body) {
            // Each line is "key: value", keyed by the trimmed text before the first colon.
            const auto colon = line.find(':');
            expected[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
        EXPECT_EQ(value, expected);
    } else {
        // An id without a branch fails the test, so a new extension kind needs a check here.
        ADD_FAILURE() << "no check for " << id;
    }
}

}  // namespace parser_test

// Turns the backend's JSON description of a certificate or key pair into the
// ordered, labelled and translated rows the object pages show. GUI thread
// only: the label tables are shared, unlocked, and grow while rows are made.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Utils {

class ExtendObjectJsonParser {
public:
    using json = nlohmann::ordered_json;
    // Key (JSON key, algorithm, bit name or OID text) to translated label.
    using LabelTable = std::unordered_map<std::string, std::string>;

    // One display row.
    struct LocalizedRecord {
        std::string label;               // translated; empty when a table lacks the key
        std::string value;               // may hold "\n" between lines
        std::optional<bool> critical;    // set by the extension rows only
        bool operator==(const LocalizedRecord&) const = default;
    };
    using Records = std::vector<LocalizedRecord>;

    // Every label of the certificate display, translated once when filled.
    struct LabelTables {
        LabelTable topLevelLabels;
        LabelTable validityLabels;
        LabelTable nameLabels;
        LabelTable signatureAlgorithmLabels;
        LabelTable publicKeyLabels;
        LabelTable keyUsageLabels;
        LabelTable extensionLabels;
        LabelTable authorityKeyIdLabels;
        LabelTable generalNameLabels;
        LabelTable policyLabels;
        LabelTable basicConstraintsLabels;
        LabelTable identificationKindLabels;
        LabelTable signToolLabels;
        LabelTable crlDistributionPointLabels;
        LabelTable crlReasonLabels;
        LabelTable keyPurposeLabels;
        LabelTable infoAccessLabels;
        std::unordered_map<std::int32_t, std::string> monthNames;  // 0 = January
        LabelTable commonLabels;                                   // "y." and "Not set"
    };

    // The one table record of the process; empty until fieldLabels().
    static LabelTables& labelTables();
    // Fills the tables on the first call, in the locale then in force; later
    // calls do nothing. Pages call it before parse() or localizedValue().
    static void fieldLabels();
    // Replaces every table's content with freshly translated labels.
    static void initFieldLabels(LabelTables& tables);

    // The rows of one object description, in display order. Never throws:
    // malformed input ends the walk and the rows made so far are returned.
    Records parse(const json& object) const;
    // The translated name of the algorithm id (or other key) found at the
    // JSON pointer; an id the tables lack comes back as itself, a pointer
    // that does not lead to a string gives the empty text. Never throws.
    std::string localizedValue(const json& object, const std::string& pointer) const;

    // A distinguished name as "label = value" lines.
    static std::string formatName(const json& name);
    // "%Y-%m-%d %H:%M:%S" as "05 march 2024 y. 14:03:09" (translated).
    static std::string formatDate(const std::string& date);
    // The rows of the member "extensions" of a one-member object.
    static Records parseExtensions(const json& member);
};

} // namespace Utils

// The ways the certificate display reads its label tables, and how the
// tables are filled. Shared by the parser's source files only.
#pragma once

#include "frontend/common/extend_object_json_parser.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace Utils::Labels {

using LabelTable = ExtendObjectJsonParser::LabelTable;
using LabelTables = ExtendObjectJsonParser::LabelTables;

// A missing key is added with an empty label, which is used (and kept).
inline const std::string& emptyDefault(LabelTable& table, const std::string& key)
{
    return table[key];
}

// A missing key stands for itself; the table is left as it is.
inline std::string keyDefault(const LabelTable& table, const std::string& key)
{
    const auto found = table.find(key);
    return found == table.end() ? key : found->second;
}

// A missing key raises std::out_of_range.
template <typename Table, typename Key>
const std::string& strict(const Table& table, const Key& key)
{
    return table.at(key);
}

using Entries = std::initializer_list<std::pair<const char*, const char*>>;

// The table of the entries, each label translated now.
LabelTable translated(Entries entries);

// Each area fills its own tables of the record.
void fillCertificateLabels(LabelTables& tables);
void fillExtensionLabels(LabelTables& tables);
void fillKeyPurposeLabels(LabelTables& tables);
void fillDateLabels(LabelTables& tables);

} // namespace Utils::Labels

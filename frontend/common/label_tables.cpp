/*
 * Holds the single process-wide set of label tables and fills it once, on the first fieldLabels
 * call, by running the four area fill functions in turn. Each table entry gets its label
 * translated when it is inserted, so the tables reflect the locale installed before that first
 * call.
 */
#include "frontend/common/label_lookup.h"
#include "frontend/common/translation.h"

namespace Utils {

namespace Labels {

LabelTable translated(Entries entries)
{
    LabelTable table;
    // Reserving for the entry count avoids rehashing while inserting; a duplicate key keeps its
    // first label.
    table.reserve(entries.size());
    for (const auto& [key, label] : entries) {
        table.emplace(key, translateToQString(label).toStdString());
    }
    return table;
}

} // namespace Labels

ExtendObjectJsonParser::LabelTables& ExtendObjectJsonParser::labelTables()
{
    // A function-local static, built empty on first use and shared by every caller.
    static LabelTables tables;
    return tables;
}

void ExtendObjectJsonParser::fieldLabels()
{
    // GUI thread only, like every reader of the tables.
    static bool filled = false;
    if (filled) {
        return;
    }
    initFieldLabels(labelTables());
    // Set only after filling returns, so if a fill throws, the next call tries again.
    filled = true;
}

void ExtendObjectJsonParser::initFieldLabels(LabelTables& tables)
{
    Labels::fillCertificateLabels(tables);
    Labels::fillExtensionLabels(tables);
    Labels::fillKeyPurposeLabels(tables);
    Labels::fillDateLabels(tables);
}

} // namespace Utils

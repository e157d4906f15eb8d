// What the certificate display tests share: readable records in failure
// messages, and the label tables filled afresh in one language.
#pragma once

#include "frontend/common/extend_object_json_parser.h"
#include "tests/frontend/support/qt_test_env.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Utils {

inline void PrintTo(const ExtendObjectJsonParser::LocalizedRecord& record, std::ostream* out)
{
    *out << "{\"" << record.label << "\", \"" << record.value << "\", "
         << (record.critical ? (*record.critical ? "critical" : "not critical") : "no flag") << "}";
}

} // namespace Utils

namespace display_test {

using Parser = Utils::ExtendObjectJsonParser;
using json = Parser::json;
using Record = Parser::LocalizedRecord;
using Records = Parser::Records;

// Tables refilled before each test, so entries added by lookups do not leak.
class MessageIdLabels : public ::testing::Test {
protected:
    void SetUp() override { useLanguage(false); }
    void TearDown() override { useLanguage(false); }

    static void useLanguage(bool russian)
    {
        if (russian) {
            TestEnv::useRussianCatalogue();
        } else {
            TestEnv::useMessageIds();
        }
        Parser::initFieldLabels(Parser::labelTables());
    }

    static Records parse(const char* document) { return Parser().parse(json::parse(document)); }
};

} // namespace display_test

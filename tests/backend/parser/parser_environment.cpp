// Every test of this program runs with OpenSSL and the engine set up, as the
// backend has them after start-up. Teardown is left to the process exit.
#include "backend/source/parser/der_parser.h"

#include <gtest/gtest.h>

namespace {

class ParserEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Backend::derParser.init(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new ParserEnvironment);

}  // namespace

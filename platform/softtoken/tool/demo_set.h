// The demo token set: token descriptions and the certificates and keys they
// hold, built into the tool from platform/softtoken/demo.
#pragma once

#include "platform/softtoken/token_data.h"

#include <map>
#include <string>
#include <vector>

namespace zvst {

// File name -> content of every demo data file.
const std::map<std::string, std::string>& demoFiles();

struct DemoToken {
    std::string name;
    std::string about;
    std::string userPin;
    std::string adminPin;
    TokenData data;
};

// Builds every token of a set file (a data file such as "demo-tokens.json");
// throws std::exception on bad demo data.
std::vector<DemoToken> buildDemoTokens(const std::string& setFile);

}  // namespace zvst

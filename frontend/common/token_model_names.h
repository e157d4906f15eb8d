// Display names of the token models, by the model number of the token
// information record. Names are translated with the locale of the moment.
#pragma once

#include <map>
#include <string>

// Model numbers 0..24 to their translated names (UTF-8); 0 is the name for a
// model the program does not know.
std::map<int, std::string> tokenModelNames();

// The translated name of one model number; a number outside the table gets
// the unknown-model name (key 0).
std::string tokenModelName(int model);

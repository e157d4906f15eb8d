// Certificates made in memory with chosen extensions, for cases the CLI has
// no syntax for (malformed or unusual extension contents).
#pragma once

#include "backend/source/parser/import_data.h"
#include "backend/source/parser/ossl_handles.h"

#include <string>
#include <vector>

namespace parser_test {

struct RawExtension {
    std::string oid;      // dotted
    std::string derHex;   // the content of the extension's OCTET STRING
    bool critical = false;
};

// A self-signed P-256 certificate carrying the given extensions in order.
Backend::X509Handle certificateWith(const std::vector<RawExtension>& extensions);

}  // namespace parser_test

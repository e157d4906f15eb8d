// The object parser over OpenSSL and the DER parser. Stateless: one instance
// serves every thread once the DER parser is set up.
#pragma once

#include "backend/source/parser/object_parser_interface.h"

namespace Backend {

class ObjectParser : public ObjectParserInterface {
public:
    // Failures: BackendException InternalError for bytes that do not decode,
    // DerParserException and the date errors from the document itself.
    Types::Object parse(ObjectBytes object, const std::set<int>& providerTypes) override;
    // InternalError for a format other than DER and PEM or an object without a
    // certificate, before any file is touched; FileSystemError when the file
    // cannot be written. The target is replaced whole or left as it was.
    void exportToFile(const std::filesystem::path& path, int format, ObjectBytes object,
                      std::string_view text) override;
    Bytes publicKey(ObjectBytes object) override;
    int keyAlgorithm(ObjectBytes object) override;
};

}  // namespace Backend

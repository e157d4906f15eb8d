// Certificate and key DER from a token into the object JSON documents, the
// key bits that identify a key pair and the key algorithm code.
#include "backend/source/exceptions.h"
#include "backend/source/parser/der_parser_exception.h"
#include "backend/source/parser/object_parser.h"
#include "fuzz/support/openssl_target.h"
#include "fuzz/support/written_errors.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using Backend::Types::Object;

// The document text the pages read back must be JSON again.
void checkDescription(const Object& object) {
    if (!nlohmann::json::accept(object.json)) std::abort();
}

void describe(Backend::ObjectParser& parser, const Backend::Bytes& body, Object::ObjectType type) {
    try {
        checkDescription(parser.parse({body, type}, {0}));
    } catch (const Backend::BackendException&) {
    } catch (const DerParserException&) {
    } catch (const std::exception& e) {
        if (!zv_fuzz::isWrittenDateError(e)) throw;
    }
    try {
        parser.publicKey({body, type});
    } catch (const Backend::BackendException&) {
    }
}

}  // namespace

void zv_fuzz::fuzzOne(const std::uint8_t* data, std::size_t size) {
    const Backend::Bytes body(data, data + size);
    Backend::ObjectParser parser;
    describe(parser, body, Object::ObjectType::Certificate);
    describe(parser, body, Object::ObjectType::KeyPair);
    try {
        const int algorithm = parser.keyAlgorithm({body, Object::ObjectType::Certificate});
        if (algorithm < Backend::Gost2001 || algorithm > Backend::OtherKeyAlgorithm) std::abort();
    } catch (const Backend::BackendException&) {
    }
}

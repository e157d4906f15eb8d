// How the object cache turns the bytes providers report into descriptions,
// export files and the key bits that identify a key pair.
#pragma once

#include "backend/source/parser/import_data.h"
#include "backend/object_types.h"

#include <concepts>
#include <filesystem>
#include <set>
#include <string_view>

namespace Backend {

// What the parser reads of an object: its bytes and its type. Provider and
// cache records both carry these two fields and convert implicitly.
struct ObjectBytes {
    // Types 0 and 1: DER X.509 certificate; type 2: DER SubjectPublicKeyInfo.
    const Bytes& body;
    Types::Object::ObjectType type;

    ObjectBytes(const Bytes& objectBody, Types::Object::ObjectType objectType) : body(objectBody), type(objectType) {}
    template <typename Record>
        requires requires(const Record& record) {
            { record.body } -> std::convertible_to<const Bytes&>;
            { record.type } -> std::convertible_to<Types::Object::ObjectType>;
        }
    ObjectBytes(const Record& record) : body(record.body), type(record.type) {}
};

enum ExportFormat : int {
    Der = 0,
    Pem = 1,
};

enum KeyAlgorithm : int {
    Gost2001 = 0,
    Gost2012_256 = 1,
    Gost2012_512 = 2,
    OtherKeyAlgorithm = 3,
};

class ObjectParserInterface {
public:
    // The object's description with a copy of the given provider types.
    virtual Types::Object parse(ObjectBytes object, const std::set<int>& providerTypes) = 0;
    // Writes the object's certificate as DER or PEM; `text` is not used.
    virtual void exportToFile(const std::filesystem::path& path, int format, ObjectBytes object,
                              std::string_view text) = 0;
    // The contents of the subjectPublicKey BIT STRING of the object's key.
    virtual Bytes publicKey(ObjectBytes object) = 0;
    // A KeyAlgorithm value for the key of the object's certificate.
    virtual int keyAlgorithm(ObjectBytes object) = 0;
    virtual ~ObjectParserInterface() = default;
};

}  // namespace Backend

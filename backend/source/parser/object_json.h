// Pieces of the object JSON shared by the certificate document, the key-pair
// document and the extension values.
#pragma once

#include <nlohmann/json.hpp>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <string>

namespace Backend {

// Insertion-ordered: the key order is part of the format.
using json = nlohmann::ordered_json;

// One key per attribute type in order of first appearance, each holding the
// value of its last occurrence; null for a name without attributes.
json parseName(const X509_NAME* name);
// {key: text} for one attribute.
json parseNameEntry(const X509_NAME_ENTRY* entry);
// Merges a one-key object into a name object the way parseName does.
void mergeNameEntry(json& name, json entry);

// {"algorithm": {"id", "parameters"}, "value"}; null for no key.
json parseKeyInfo(EVP_PKEY* key);
// The same with the key's subjectPublicKey bits at hand (a certificate keeps
// them), which spares encoding the key again.
json parseKeyInfo(EVP_PKEY* key, const unsigned char* bits, std::size_t size);
// The curve of an EC or GOST key; empty when it has none.
std::string curveName(EVP_PKEY* key);

}  // namespace Backend

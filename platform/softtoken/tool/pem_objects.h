// Token objects made from PEM certificates and keys with OpenSSL: the
// attributes a writer of certificates and key pairs puts on a token.
#pragma once

#include "platform/softtoken/attributes.h"

#include <string>
#include <vector>

namespace zvst {

struct PemContent {
    std::string certificatePem;  // empty: no certificate
    std::string keyPem;          // empty: no key pair
    Bytes id;
    std::string label;
    CK_ULONG category = 0;
};

// Certificate, private key and public key objects, as present. Private keys
// are private and sensitive, so their values never leave the token.
// Throws std::runtime_error on unreadable PEM or an unsupported key type.
std::vector<AttrMap> pemObjects(const PemContent& content);

}  // namespace zvst

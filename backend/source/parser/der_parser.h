// The backend's certificate and key describer. It also owns the process-wide
// OpenSSL set-up: OpenSSL without its configuration file, the GOST engine as
// the default for everything but random numbers, and two national object
// identifiers. Set-up happens once per process; teardown is final.
#pragma once

#include "backend/source/parser/der_parser_exception.h"
#include "backend/source/parser/object_json.h"

#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <map>

namespace Backend {

class DerParser {
public:
    enum class State : std::int32_t {
        New = 0,        // nothing set up
        Ready = 1,      // OpenSSL and the engine set up
        Finalized = 2,  // torn down; OpenSSL cannot come back in this process
    };
    // Turns one certificate extension into its entry of the document.
    using ExtensionParser = json (*)(X509_EXTENSION* extension);

    DerParser() = default;
    DerParser(const DerParser&) = delete;
    DerParser& operator=(const DerParser&) = delete;

    // Raises DerParserException; a failed set-up stays New.
    void init();
    // Never raises; does something only when Ready.
    void deinit();
    bool isFinalized() const { return state_ == State::Finalized; }
    State state() const { return state_; }

    // The certificate document. Callable concurrently once Ready.
    json parseCert(const X509* certificate) const;
    // Bytes after the first certificate are ignored; no certificate raises
    // "data is not a certificate".
    json parseCertDer(const unsigned char* der, std::size_t size) const;
    // The key-pair document {"keyInfo": ...}; the key may be null.
    json parsePublicKey(EVP_PKEY* key) const;

private:
    State state_ = State::New;
    std::map<int, ExtensionParser> extensionParsers_;
};

// The one parser of the process.
extern DerParser derParser;

}  // namespace Backend

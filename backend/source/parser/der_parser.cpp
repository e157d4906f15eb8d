/*
 * Sets up OpenSSL once for the process and tears it down for good, keeping the parser's state in
 * step with it. init loads libcrypto without its configuration file, creates and initialises the
 * engine, makes it the default for every method class but random numbers, registers two object
 * identifiers, and only then fills the table of extension parsers and becomes Ready. deinit
 * unregisters the engine's methods, releases the engine and cleans up OpenSSL, after which any
 * further init raises.
 */
#include "backend/source/parser/der_parser.h"

#include "backend/log.h"
#include "backend/source/parser/extension_parsers.h"
#include "engine/engine.h"

#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/objects.h>

#include <source_location>

namespace Backend {

// The process-wide instance declared in the header.
DerParser derParser;

namespace {

// Logs with the caller's location, then raises the same message as DerParserException.
[[noreturn]] void fail(const char* message, const std::source_location& where = std::source_location::current()) {
    log(message, where);
    throw DerParserException(message);
}

// Every method class but random numbers, which stay with OpenSSL's own generator.
constexpr unsigned int engineDefaultMethods = ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND;

void initOpenssl() {
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) fail("unable to load libcrypto");
    if (zv_eng_create() != 1) fail("unable to load zvEngine");

    ENGINE* engine = zv_eng_get_engine();
    if (engine == nullptr) {
        // Each failure from here to the default set-up unloads the engine before raising, so init
        // leaves no engine loaded and the state stays New.
        zv_eng_unload_engine();
        fail("unable to get zvEngine");
    }
    if (ENGINE_init(engine) != 1) {
        zv_eng_unload_engine();
        fail("unable to init zvEngine");
    }
    if (ENGINE_set_default(engine, engineDefaultMethods) != 1) {
        ENGINE_finish(engine);
        zv_eng_unload_engine();
        fail("unable to set up zvEngine");
    }
    // From here a failure leaves the engine set up: OpenSSL offers no way to
    // take back a registered object.
    if (OBJ_create("1.2.643.100.4", "INNLE", "INNLE") == NID_undef) fail("Unable to register INNLE object");
    if (OBJ_create("1.2.643.100.114", "identificationKind", "identificationKind") == NID_undef)
        fail("Unable to register identificationKind object");
}

}  // namespace

void DerParser::init() {
    // A second init after success does nothing; init after deinit raises.
    if (state_ == State::Ready) return;
    if (state_ == State::Finalized) fail("Parser reinitialization");

    initOpenssl();

    // identificationKind's NID is looked up only here, after initOpenssl registered it.
    extensionParsers_ = {
        {NID_authority_key_identifier, parseAuthorityKeyIdentifier},
        {NID_subject_key_identifier, parseSubjectKeyIdentifier},
        {NID_key_usage, parseKeyUsage},
        {NID_certificate_policies, parseCertificatePolicies},
        {NID_subject_alt_name, parseSubjectAltName},
        {NID_issuer_alt_name, parseIssuerAltName},
        {NID_basic_constraints, parseBasicConstraints},
        {NID_ext_key_usage, parseExtKeyUsage},
        {NID_private_key_usage_period, parsePrivateKeyUsagePeriod},
        {NID_crl_distribution_points, parseCrlDistributionPoints},
        {NID_subjectSignTool, parseSubjectSignTool},
        {NID_issuerSignTool, parseIssuerSignTool},
        {OBJ_sn2nid("identificationKind"), parseIdentificationKind},
        {NID_info_access, parseInfoAccess},
    };
    // Ready is set only after every step succeeded.
    state_ = State::Ready;
}

void DerParser::deinit() {
    if (state_ != State::Ready) return;
    // When the engine is already gone, OpenSSL is not cleaned up, yet the state still becomes
    // Finalized.
    if (ENGINE* engine = zv_eng_get_engine()) {
        ENGINE_unregister_pkey_asn1_meths(engine);
        ENGINE_unregister_pkey_meths(engine);
        ENGINE_unregister_digests(engine);
        ENGINE_unregister_ciphers(engine);
        ENGINE_finish(engine);
        zv_eng_unload_engine();
        OPENSSL_cleanup();
    }
    state_ = State::Finalized;
}

}  // namespace Backend

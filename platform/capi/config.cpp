// The stand-in's configuration: JSON naming each container, its keys and
// the faults it shows. Paths are relative to the configuration file.
#include "platform/capi/csp_state.h"

#include <nlohmann/json.hpp>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace zv_capi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("libcapi10 stand-in: cannot read " + path.string());
    // Reads the whole file as raw bytes; an empty file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes fromHex(const std::string& text) {
    if (text.size() % 2 != 0) throw std::runtime_error("libcapi10 stand-in: odd hex text");
    Bytes bytes;
    // Each pair of characters becomes one byte, so "3a0F" gives 0x3A then 0x0F; std::stoi throws
    // std::invalid_argument when a pair does not start with a hex digit.
    for (std::size_t i = 0; i < text.size(); i += 2) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

void appendLe32(Bytes& out, DWORD value) {
    // Least significant byte first: 0x11223344 appends 44 33 22 11.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

KeyDef keyFrom(const json& entry, const fs::path& base) {
    KeyDef key;
    // Fields missing from the entry keep the KeyDef defaults: key exchange spec, zero permissions,
    // no export error.
    key.spec = entry.value("spec", AT_KEYEXCHANGE);
    key.permissions = entry.value("permissions", 0u);
    key.exportError = entry.value("exportError", 0u);
    if (entry.contains("certificate")) key.certificate = readFile(base / entry["certificate"].get<std::string>());
    // If both certificate and certificateHex are present, the hex text wins because it is applied
    // second.
    if (entry.contains("certificateHex")) key.certificate = fromHex(entry["certificateHex"]);
    if (entry.contains("publicKey")) {
        const Bytes spki = readFile(base / entry["publicKey"].get<std::string>());
        // algIdOf is the default argument, so it runs even when algId is given; an unparsable key
        // file throws either way, and an explicit algId then takes precedence.
        key.algId = entry.value("algId", algIdOf(spki));
        key.blob = blobFromSubjectPublicKeyInfo(spki, key.algId);
    }
    // blobHex likewise replaces any blob built from publicKey.
    if (entry.contains("blobHex")) key.blob = fromHex(entry["blobHex"]);
    return key;
}

}  // namespace

// Parses the DER into an X509_PUBKEY and maps the algorithm's dotted OID text to one of three CALG
// ids; any other OID gives 0.
DWORD algIdOf(const Bytes& spki) {
    const unsigned char* in = spki.data();
    std::unique_ptr<X509_PUBKEY, decltype(&X509_PUBKEY_free)> key(
        d2i_X509_PUBKEY(nullptr, &in, static_cast<long>(spki.size())), X509_PUBKEY_free);
    if (!key) throw std::runtime_error("libcapi10 stand-in: not a SubjectPublicKeyInfo");
    ASN1_OBJECT* algorithm = nullptr;
    X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, key.get());
    char oid[64];
    // Passing 1 asks OBJ_obj2txt for numeric dotted form and never a short name, so the
    // comparisons below see digits only; longer text is cut to fit the 64-byte buffer.
    OBJ_obj2txt(oid, sizeof oid, algorithm, 1);
    const std::string text = oid;
    if (text == "1.2.643.2.2.19") return CALG_GR3410EL;
    if (text == "1.2.643.7.1.1.1.1") return CALG_GR3410_12_256;
    if (text == "1.2.643.7.1.1.1.2") return CALG_GR3410_12_512;
    return 0;
}

// Builds the blob in order: a four-byte header starting with PUBLICKEYBLOB, algId, a fixed tag,
// four times the key length, the DER of the algorithm parameters, then the key bytes.
Bytes blobFromSubjectPublicKeyInfo(const Bytes& spki, DWORD algId) {
    const unsigned char* in = spki.data();
    std::unique_ptr<X509_PUBKEY, decltype(&X509_PUBKEY_free)> key(
        d2i_X509_PUBKEY(nullptr, &in, static_cast<long>(spki.size())), X509_PUBKEY_free);
    if (!key) throw std::runtime_error("libcapi10 stand-in: not a SubjectPublicKeyInfo");
    const unsigned char* bits = nullptr;
    int bitsLength = 0;
    X509_ALGOR* algorithm = nullptr;
    X509_PUBKEY_get0_param(nullptr, &bits, &bitsLength, &algorithm, key.get());
    int parameterType = 0;
    const void* parameters = nullptr;
    X509_ALGOR_get0(nullptr, &parameterType, &parameters, algorithm);
    // Only algorithm parameters encoded as a SEQUENCE are accepted; their DER is copied whole into
    // the blob.
    if (parameterType != V_ASN1_SEQUENCE) throw std::runtime_error("libcapi10 stand-in: key without parameters");
    const auto* parameterDer = static_cast<const ASN1_STRING*>(parameters);

    // The key bits hold an OCTET STRING with the key itself.
    const unsigned char* octets = bits;
    std::unique_ptr<ASN1_OCTET_STRING, decltype(&ASN1_OCTET_STRING_free)> keyBytes(
        d2i_ASN1_OCTET_STRING(nullptr, &octets, bitsLength), ASN1_OCTET_STRING_free);
    if (!keyBytes) throw std::runtime_error("libcapi10 stand-in: key bits are no OCTET STRING");

    const int keyLength = ASN1_STRING_length(keyBytes.get());
    Bytes blob = {PUBLICKEYBLOB, 0x20, 0, 0};
    appendLe32(blob, algId);
    appendLe32(blob, 0x3147414D);  // "MAG1"
    // For example, a 64-byte key writes 256 here.
    appendLe32(blob, static_cast<DWORD>(keyLength * 4));
    const unsigned char* der = ASN1_STRING_get0_data(parameterDer);
    blob.insert(blob.end(), der, der + ASN1_STRING_length(parameterDer));
    const unsigned char* keyData = ASN1_STRING_get0_data(keyBytes.get());
    blob.insert(blob.end(), keyData, keyData + keyLength);
    return blob;
}

Config loadConfig() {
    Config config;
    const char* file = std::getenv("ZV_CAPI_CONFIG");
    // An unset or empty ZV_CAPI_CONFIG yields the defaults: the filter parameter is known and
    // there are no containers.
    if (file == nullptr || *file == '\0') return config;
    const fs::path path(file);
    std::ifstream in(path);
    if (!in) throw std::runtime_error("libcapi10 stand-in: cannot read " + path.string());
    // json::parse throws on malformed text; entry points that call config() inside their try
    // blocks report that as NTE_BAD_DATA.
    const json document = json::parse(in);
    // Key and certificate paths resolve against the configuration file's own directory.
    const fs::path base = path.parent_path();

    config.knowsFilter = document.value("filterParameter", true);
    for (const json& entry : document.value("containers", json::array())) {
        ContainerDef container;
        // name is required, because at() throws when it is missing; uniqueName falls back to name.
        container.name = entry.at("name").get<std::string>();
        container.uniqueName = entry.value("uniqueName", container.name);
        if (entry.contains("pin")) container.pin = entry["pin"].get<std::string>();
        container.acquireError = entry.value("acquireError", 0u);
        for (const json& key : entry.value("keys", json::array())) container.keys.push_back(keyFrom(key, base));
        config.containers.push_back(std::move(container));
    }
    return config;
}

}  // namespace zv_capi

// Listing a token's CSP containers and reading each into an object.
#include "backend/source/providers/implementations/cryptopro_provider.h"

#include "backend/log.h"
#include "backend/source/parser/importer.h"
#include "backend/source/pin_record.h"

#include <algorithm>
#include <sstream>

namespace Backend {

using namespace capi;
using ObjectType = Types::Object::ObjectType;

std::atomic<ProviderObjectId> CryptoProProvider::nextId_{0};

CryptoProProvider::CryptoProProvider(std::shared_ptr<StoreSerialReader> serialReader)
    : library_(CapiWrapper::loadLibrary("libcapi10.so")), serialReader_(std::move(serialReader)) {}

ProviderType CryptoProProvider::getProviderType() const {
    return ProviderType::CryptoPro;
}

std::string containerNamePattern(std::uint64_t serial) {
    // Leading zeros of the serial as the CSP writes it are allowed; another
    // hexadecimal digit right before or after is not.
    std::ostringstream pattern;
    pattern << "^(.*[^0-9a-fA-F])?0*" << std::hex << serial << "([^0-9a-fA-F].*)?$";
    return pattern.str();
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What the pattern's "." does not match.
bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

bool containerNameBelongsTo(std::string_view name, std::uint64_t serial) {
    // The pattern in one pass: a regular expression engine that backtracks
    // needs time and stack in proportion to the name, and the CSP's names
    // are outside input. The serial's digits fill a whole run of hexadecimal
    // digits, after any zeros; line breaks may stand only right before and
    // right after that run.
    std::ostringstream text;
    text << std::hex << serial;
    const std::string digits = text.str();
    const auto lineBreaks = static_cast<std::size_t>(std::count_if(name.begin(), name.end(), isLineBreak));
    for (std::size_t start = 0; start < name.size();) {
        if (!isHexDigit(name[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < name.size() && isHexDigit(name[end])) ++end;
        const std::string_view run = name.substr(start, end - start);
        const std::size_t significant = run.find_first_not_of('0');
        const bool serialRun = significant == std::string_view::npos ? digits == "0" : run.substr(significant) == digits;
        const std::size_t besideRun =
            (start > 0 && isLineBreak(name[start - 1]) ? 1 : 0) + (end < name.size() && isLineBreak(name[end]) ? 1 : 0);
        if (serialRun && lineBreaks == besideRun) return true;
        start = end;
    }
    return false;
}

std::vector<std::string> tokenContainerNames(std::vector<std::string> names, std::uint64_t serial) {
    std::erase_if(names, [serial](const std::string& name) { return !containerNameBelongsTo(name, serial); });
    return names;
}

std::vector<std::string> CryptoProProvider::enumTokenContainers(const std::string& providerName,
                                                                DWORD providerType, Types::tid_t tid) {
    CryptProv context =
        makeCryptProv(library_, nullptr, providerName.c_str(), providerType, CRYPT_VERIFYCONTEXT | CRYPT_SILENT);
    const std::uint64_t serial = serialReader_->getSerial(tid);
    const std::string pattern = containerNamePattern(serial);
    try {
        context.setParam(PP_CONTAINER_FILTER, reinterpret_cast<const BYTE*>(pattern.c_str()));
    } catch (const CapiWrapper::BadArgumentsException&) {
        // A CSP without filters lists every container; the filter below does its work.
    }
    // Filtered whatever the CSP did with the pattern, so both kinds of CSP
    // give the same list.
    return tokenContainerNames(context.enumContainers(CRYPT_UNIQUE), serial);
}

void CryptoProProvider::presentPin(CryptProv& context, const std::string& containerName, std::string_view pin) {
    if (pin.empty() || containerName.find("fkc") != std::string::npos) return;
    // A vector has no in-object buffer, so the wiping allocator sees every copy.
    std::vector<char, WipingAllocator<char>> text(pin.begin(), pin.end());
    text.push_back('\0');
    context.setParam(PP_KEYEXCHANGE_PIN, reinterpret_cast<const BYTE*>(text.data()));
}

std::optional<ProviderObject> CryptoProProvider::readContainerObject(const std::string& containerName,
                                                                     std::string_view pin) {
    try {
        CryptProv context =
            makeCryptProv(library_, containerName.c_str(), kGost2012ProviderName, kGost2012ProviderType, CRYPT_SILENT);
        presentPin(context, containerName, pin);
        CryptUserKey key = context.getCryptUserKey();
        Bytes certificate = key.cryptGetKeyParam(KP_CERTIFICATE, 0);
        if (!certificate.empty()) {
            // Checked here so that one bad container does not fail the token's whole load.
            if (!x509FromDer(certificate)) throw Exception("Certificate of the container is not a DER certificate");
            return ProviderObject{std::move(certificate), ObjectType::CertificateWithKey, nextId_++};
        }
        Bytes publicKey = subjectPublicKeyInfoFromBlob(key.cryptExportKey(PUBLICKEYBLOB, 0));
        return ProviderObject{std::move(publicKey), ObjectType::KeyPair, nextId_++};
    } catch (const std::exception& e) {
        log(e.what());
        return std::nullopt;
    }
}

std::vector<ProviderObject> CryptoProProvider::getObjects(Types::tid_t tid, std::string_view pin) {
    std::lock_guard lock(mutex_);
    std::vector<ProviderObject> objects;
    for (const std::string& name : enumTokenContainers(kGost2012ProviderName, kGost2012ProviderType, tid)) {
        // Containers kept anywhere but on the card itself are not this token's objects.
        if (!name.starts_with("SCARD")) continue;
        std::optional<ProviderObject> object = readContainerObject(name, pin);
        if (!object) continue;
        containers_[object->id] = name;
        objects.push_back(std::move(*object));
    }
    return objects;
}

}  // namespace Backend

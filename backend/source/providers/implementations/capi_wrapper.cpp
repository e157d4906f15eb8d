/*
 * Loads the CSP library and acquires provider contexts through it. Each CryptProv resolves its
 * entry points, holds one context handle and releases that handle when destroyed. Provider
 * parameters are read under the context's mutex, with a null-buffer size query followed by a fill
 * call. User keys come out as CryptUserKey objects that CryptProv fills in as their friend. A
 * failure logs the CSP's error code and throws CapiWrapper::Exception, or BadArgumentsException
 * when the parameter is unknown.
 */
#include "backend/source/providers/implementations/capi_wrapper.h"

#include "backend/source/providers/implementations/capi_calls.h"

#include <algorithm>
#include <cstring>

namespace Backend {

using namespace capi;

namespace CapiWrapper {

CapiLibrary loadLibrary(const std::string& fileName) {
    CapiLibrary library(fileName, boost::dll::load_mode::rtld_now | boost::dll::load_mode::search_system_folders);
    if (!library.is_loaded()) throw Exception("Missing cp library");
    return library;
}

}  // namespace CapiWrapper

// Every resolve reads the parameter library. library_ is declared after all the function pointers,
// so it is move-initialized only after every entry point has been resolved.
CryptProv::CryptProv(CapiLibrary library, DWORD providerType, std::string providerName, DWORD flags,
                     std::string containerName)
    : acquireContext_(resolve<CryptAcquireContextAFn>(library, "CryptAcquireContextA")),
      getUserKey_(resolve<CryptGetUserKeyFn>(library, "CryptGetUserKey")),
      importKey_(resolve<CryptImportKeyFn>(library, "CryptImportKey")),
      getLastError_(resolve<GetLastErrorFn>(library, "GetLastError")),
      releaseContext_(resolve<CryptReleaseContextFn>(library, "CryptReleaseContext")),
      getProvParam_(resolve<CryptGetProvParamFn>(library, "CryptGetProvParam")),
      setProvParam_(resolve<CryptSetProvParamFn>(library, "CryptSetProvParam")),
      library_(std::move(library)) {
    const char* container = containerName.empty() ? nullptr : containerName.c_str();
    const char* provider = providerName.empty() ? nullptr : providerName.c_str();
    // A null container or provider name lets CryptoAPI use the default container or the default
    // provider of the given type.
    if (!acquireContext_(&handle_, container, provider, providerType, flags)) {
        handle_ = 0;
        failedCall(getLastError_, "CryptAcquireContextA");
        throw CapiWrapper::Exception("CryptAcquireContext");
    }
}

CryptProv::~CryptProv() {
    if (handle_ != 0 && !releaseContext_(handle_, 0)) failedCall(getLastError_, "CryptReleaseContext");
}

// Returns a prvalue. CryptProv has a user-declared copy constructor and a mutex, so it can be
// neither copied nor moved, and only C++17's guaranteed copy elision lets callers initialize a
// variable from this result.
CryptProv makeCryptProv(const CapiLibrary& library, const char* containerName, const char* providerName,
                        DWORD providerType, DWORD flags) {
    return CryptProv(library, providerType, providerName ? providerName : "", flags,
                     containerName ? containerName : "");
}

std::vector<std::string> CryptProv::enumContainers(DWORD flags) {
    // The lock is held for the whole walk, so two enumerations on one context cannot interleave
    // their CRYPT_NEXT steps.
    std::lock_guard lock(mutex_);
    // The size query gives room enough for every name.
    DWORD room = 0;
    if (!getProvParam_(handle_, PP_ENUMCONTAINERS, nullptr, &room, flags | CRYPT_FIRST)) {
        const DWORD code = getLastError_();
        // ERROR_NO_MORE_ITEMS on the size query means there are no containers to list.
        if (code == ERROR_NO_MORE_ITEMS) return {};
        log("CryptGetProvParam failed with " + std::to_string(code));
        throw CapiWrapper::Exception("CryptGetProvParam" + std::to_string(code));
    }

    std::vector<std::string> names;
    // The first fill call repeats CRYPT_FIRST because the size query read no name. Every later
    // call passes CRYPT_NEXT.
    for (DWORD position = CRYPT_FIRST;; position = CRYPT_NEXT) {
        // Each name gets a fresh buffer of room bytes, and length is reset because the previous
        // call overwrote it.
        std::string name(room, '\0');
        DWORD length = room;
        if (!getProvParam_(handle_, PP_ENUMCONTAINERS, reinterpret_cast<BYTE*>(name.data()), &length,
                           flags | position)) {
            const DWORD code = getLastError_();
            if (code == ERROR_NO_MORE_ITEMS) return names;
            log("CryptGetProvParam failed with " + std::to_string(code));
            throw CapiWrapper::Exception("CryptGetProvParam" + std::to_string(code));
        }
        // The CSP's count may include the terminating zero; the name ends there.
        name.resize(strnlen(name.data(), std::min<std::size_t>(length, room)));
        names.push_back(std::move(name));
    }
}

std::vector<std::uint8_t> CryptProv::getParam(DWORD parameter, DWORD flags) {
    std::lock_guard lock(mutex_);
    DWORD length = 0;
    if (!getProvParam_(handle_, parameter, nullptr, &length, flags))
        throw CapiWrapper::Exception(std::to_string(failedCall(getLastError_, "CryptGetProvParam")));
    std::vector<std::uint8_t> data(length);
    if (!getProvParam_(handle_, parameter, data.data(), &length, flags))
        throw CapiWrapper::Exception(std::to_string(failedCall(getLastError_, "CryptGetProvParam")));
    // The fill call rewrites length with the number of bytes written, and the resize trims the
    // buffer to that size.
    data.resize(length);
    return data;
}

// Takes no lock of its own, since getParam locks mutex_ and that mutex is not recursive.
std::string CryptProv::getUniqueContainerName() {
    const std::vector<std::uint8_t> data = getParam(PP_UNIQUE_CONTAINER, 0);
    const auto* text = reinterpret_cast<const char*>(data.data());
    // The text ends at its first zero byte or at the end of the data, whichever comes first.
    return std::string(text, strnlen(text, data.size()));
}

void CryptProv::setParam(DWORD parameter, const BYTE* data) {
    std::lock_guard lock(mutex_);
    if (setProvParam_(handle_, parameter, data, 0)) return;
    const DWORD code = failedCall(getLastError_, "CryptSetProvParam");
    if (code == NTE_BAD_TYPE) throw CapiWrapper::BadArgumentsException("CryptSetProvParam" + std::to_string(code));
    throw CapiWrapper::Exception("CryptSetProvParam" + std::to_string(code));
}

CryptUserKey CryptProv::getCryptUserKey() {
    CryptUserKey key(library_);
    for (const DWORD spec : {AT_KEYEXCHANGE, AT_SIGNATURE}) {
        HCRYPTKEY handle = 0;
        if (getUserKey_(handle_, spec, &handle)) {
            key.handle_ = handle;
            key.keySpec_ = spec;
            return key;
        }
        const DWORD code = failedCall(getLastError_, "CryptGetUserKey");
        // NTE_NO_KEY moves on to the signature spec. Any other code throws at once, so the
        // signature key is then never tried.
        if (code != NTE_NO_KEY) throw CapiWrapper::Exception("Error! m_cryptGetUserKey: " + std::to_string(code));
    }
    return key;  // no key of either spec: an empty key
}

CryptUserKey CryptProv::cryptImportKey(const std::vector<std::uint8_t>& blob) {
    CryptUserKey key(library_);
    HCRYPTKEY handle = 0;
    // The key is imported with no import key and as exportable. keySpec_ stays 0, which getKeySpec
    // reports for imported keys.
    if (!importKey_(handle_, blob.data(), static_cast<DWORD>(blob.size()), 0, CRYPT_EXPORTABLE, &handle))
        throw CapiWrapper::Exception("Error! m_cryptImportKey: " +
                                     std::to_string(failedCall(getLastError_, "CryptImportKey")));
    key.handle_ = handle;
    return key;
}

}  // namespace Backend
